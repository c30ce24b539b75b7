#pragma once

#include <QString>

namespace qm::test {

// Builds the demonstration flight's small data pack (KPAO, KLVK, KSQL, SJC, SUNOL) into packDir
// with the real pack builder, from X-Plane-format excerpts written under sourcesDir. On failure
// returns false with the builder's output in *output.
bool buildDemoPack(const QString& sourcesDir, const QString& packDir, QString* output);

} // namespace qm::test
