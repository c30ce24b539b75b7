#pragma once

#include <QString>

namespace qm::bench {

// Writes a plate-like letter page (612 × 792 pt): about 3,000 strokes (terrain contours, leg
// lines, range rings, hatching) and 400 text runs (fix names, altitudes, frequencies, notes).
void writePlateLikePdf(const QString& path, int strokes = 3000, int textRuns = 400);

// The default page, written once per process into a temporary folder.
const QString& plateLikePdfFile();

} // namespace qm::bench
