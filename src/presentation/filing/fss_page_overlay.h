#pragma once

#include "presentation/common/modal_overlay.h"

namespace qm {

// A full-window page over the app, for the flight-service briefing and its PDF on a wide window:
// a bar with the page's title row and a close button, the body under it. Escape closes it, and
// it completes (with nothing) when closed.
class FssPageOverlay : public ModalOverlay {
    Q_OBJECT
public:
    static FssPageOverlay* open(QWidget* context, QWidget* titleRow, QWidget* body);
    QWidget* body() const { return m_body; }

protected:
    void layoutPanel() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    FssPageOverlay(QWidget* host, QWidget* titleRow, QWidget* body);
    QWidget* m_body;
};

} // namespace qm
