#pragma once

#include <QWidget>

namespace qm {

// What "/scratchpad/pad" shows without a pad: nothing, then the list once it is on screen.
class PadListRedirect : public QWidget {
    Q_OBJECT
public:
    explicit PadListRedirect(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_done = false;
};

} // namespace qm
