#pragma once

#include "core/config/app_info.h"

#include <QWidget>

namespace qm {

// The open-source licences of what the application links and bundles, one entry each: name,
// what it is used for, its licence and where the licence text is found. Qt Widgets has no such
// page of its own.
class LicensesPage : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString name;
        QString use;
        QString license;
    };
    static const std::vector<Entry>& entries();

    explicit LicensesPage(const AppInfo& info, QWidget* parent = nullptr);
};

} // namespace qm
