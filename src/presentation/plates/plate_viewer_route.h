#pragma once

#include "domain/plates/plate.h"
#include "domain/plates/plate_georef.h"
#include "presentation/plates/georef_plate_viewer.h"

#include <optional>

class QWidget;

namespace qm {

class AppRouter;

// What the "/plates/viewer" page is opened with.
struct PlateViewerArgs {
    Plate plate;
    std::optional<PlateGeoref> georef;
};

// Registers the plate viewer's page: a full-screen page over the scaffold, opened with
// PlateViewerArgs.
void registerPlateViewerRoute(AppRouter& router, PlateViewerServices services);

// Pushes the plate viewer over the current screen (the sheet that asked stays beneath).
void openPlateViewer(QWidget* context, const Plate& plate, const std::optional<PlateGeoref>& georef);

} // namespace qm
