#pragma once

class QApplication;

namespace qm {

// The one look of the application: Fusion style with the dark palette, always.
class AppTheme {
public:
    static void apply(QApplication& app);
};

} // namespace qm
