#pragma once

#include <QPointer>
#include <QWidget>

#include <any>
#include <coroutine>
#include <memory>
#include <optional>

namespace qm {

// A modal layer over a host widget: it dims the host, takes the keyboard, and completes once,
// with a value or with nothing. Sheets and dialogs are built on it, so opening one never runs a
// nested event loop: the opener awaits completion().
//
// Escape and a click on the dimmed area complete with nothing. Completion is delivered from the
// event loop, never from inside the click or key handler that caused it; the overlay deletes
// itself after completing, and if it is destroyed first (its host went away) it completes with
// nothing.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ModalOverlay(QWidget* host);
    ~ModalOverlay() override;

    // What the opener awaits.
    class Completion {
    public:
        struct State {
            bool done = false;
            std::optional<std::any> value;
            std::coroutine_handle<> waiter;
        };
        explicit Completion(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        bool await_ready() const noexcept { return m_state->done; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { m_state->waiter = waiter; }
        std::optional<std::any> await_resume() { return std::move(m_state->value); }

    private:
        std::shared_ptr<State> m_state;
    };
    Completion completion() const { return Completion(m_state); }

    // Completes with a value (pop) or with nothing (dismiss); later calls do nothing.
    void finish(std::optional<std::any> value);
    // Escape, a click outside and the back action dismiss, unless the overlay is not dismissible
    // (a progress view that must run to its end); it then closes only with finish().
    void dismiss()
    {
        if (m_dismissible) {
            finish(std::nullopt);
        }
    }
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    bool isDismissible() const { return m_dismissible; }
    bool isFinished() const { return m_state->done; }

    // The widget a sheet opened from `context` is placed over: the nearest routed page (a widget
    // with the "qmSheetHost" property), else the window's content.
    static QWidget* hostFor(QWidget* context);
    // What stands for the whole window under an overlay: the widget marked "qmWindowContent"
    // (the pages below a strip the window keeps in sight), else the window itself.
    static QWidget* windowHostFor(QWidget* context);
    // Whether the widget sits inside an open overlay.
    static bool isInsideOverlay(const QWidget* widget);

    // The panel the overlay places in its area; set by subclasses.
    QWidget* panel() const { return m_panel; }

protected:
    void setPanel(QWidget* panel);
    // Places the panel inside the overlay's rectangle; called on every resize of the host.
    virtual void layoutPanel() = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void fitToHost();

    QPointer<QWidget> m_host;
    QWidget* m_panel = nullptr;
    std::shared_ptr<Completion::State> m_state;
    bool m_dismissible = true;
};

} // namespace qm
