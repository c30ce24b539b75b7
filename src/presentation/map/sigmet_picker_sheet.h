#pragma once

#include "domain/weather/sigmet.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace qm {

// The overlapping-advisories picker of a map tap that hit several SIGMETs and AIRMETs: a header
// with the count, then one row per advisory (hazard tile, name, kind, chevron). Choosing a row
// emits picked with its index.
class SigmetPickerSheet : public QWidget {
    Q_OBJECT
public:
    // How a hazard code is named and drawn; the hazard feature gives its own, the picker has a
    // plain default.
    struct HazardLook {
        std::function<QString(const QString& hazard)> displayName;
        std::function<QString(const QString& hazard)> iconName;
    };

    SigmetPickerSheet(std::vector<Sigmet> sigmets, HazardLook look = {}, QWidget* parent = nullptr);

    static QString defaultHazardName(const QString& hazard);
    static QString defaultHazardIcon(const QString& hazard);

Q_SIGNALS:
    void picked(int index);
};

} // namespace qm
