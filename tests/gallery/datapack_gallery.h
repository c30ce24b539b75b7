#pragma once

#include <QString>

namespace qm::gallery {

// The charts folder of the data pack scripts/datapack.sh builds (build/local-data, or the folder
// QM_DATAPACK_DIR names); its files are there only once the pack is built.
QString packChartsDir();

} // namespace qm::gallery
