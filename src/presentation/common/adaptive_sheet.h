#pragma once

#include "presentation/common/modal_overlay.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace qm {

// Sizes of an adaptive sheet: the dialog's limits in logical pixels, the bottom sheet's heights
// as fractions of the available height.
struct AdaptiveSheetOptions {
    int dialogMaxHeight = 700;
    int dialogMaxWidth = 600;
    double initialChildSize = 0.5;
    double maxChildSize = 0.95;
    double minChildSize = 0.25;
};

// Opens a piece of content the same way everywhere: a centred dialog on windows at least 600
// pixels wide, a draggable bottom sheet on narrower ones. It is placed over the nearest routed
// page, so a sheet opened inside a tab stays inside that tab.
//
//   auto choice = co_await AdaptiveSheet::show<QString>(this, [](AdaptiveSheet& sheet) {
//       auto* list = new StationList;
//       QObject::connect(list, &StationList::picked, &sheet, [&sheet](QString id) { sheet.pop(id); });
//       return list;
//   });
//
// The result is the value the content popped with, or nothing when the sheet was dismissed
// (close button, Escape, a click outside, the page going away) or popped with another type.
class AdaptiveSheet : public ModalOverlay {
    Q_OBJECT
public:
    using Options = AdaptiveSheetOptions;
    enum class Form { dialog, bottomSheet };

    // Builds the content; the sheet's scroll area (bottom sheet only, else null) holds it.
    using Builder = std::function<QWidget*(AdaptiveSheet& sheet)>;

    template <typename T>
    static QCoro::Task<std::optional<T>> show(QWidget* context, Builder builder, Options options = {})
    {
        AdaptiveSheet* sheet = open(context, std::move(builder), options);
        std::optional<std::any> value = co_await sheet->completion();
        // One local returned as it is: GCC 12 can destroy a value converted in co_return twice.
        std::optional<T> result;
        if (value) {
            if (const T* typed = std::any_cast<T>(&*value)) {
                result = *typed;
            }
        }
        co_return result;
    }

    // Opens the sheet and returns it at once; show() awaits its completion.
    static AdaptiveSheet* open(QWidget* context, Builder builder, Options options = {});

    template <typename T>
    void pop(T value)
    {
        finish(std::any(std::move(value)));
    }

    Form form() const { return m_form; }
    const Options& options() const { return m_options; }
    // The bottom sheet's scroll area, which content may drive; null in the dialog form.
    QScrollArea* scrollArea() const { return m_scroll; }
    // The bottom sheet's current height as a fraction of the available height.
    double childSize() const { return m_childSize; }
    void setChildSize(double fraction);

protected:
    void layoutPanel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AdaptiveSheet(QWidget* host, Form form, Options options);
    void build(Builder builder);

    Form m_form;
    Options m_options;
    double m_childSize;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_handle = nullptr;
    int m_dragStartY = 0;
    double m_dragStartSize = 0;
};

} // namespace qm
