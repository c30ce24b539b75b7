#pragma once

#include <QWidget>

namespace qm {

// What shows while the authentication client reads its session file, before the gate exists: a
// centred progress indicator on the dark background.
class ClerkBootstrapSplash : public QWidget {
    Q_OBJECT
public:
    explicit ClerkBootstrapSplash(QWidget* parent = nullptr);
};

} // namespace qm
