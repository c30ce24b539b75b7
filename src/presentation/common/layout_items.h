#pragma once

class QLayout;

namespace qm {

// Emptying a layout whose rows are rebuilt. A row's widgets go at once from the screen (hidden
// and taken off their parent, so no lookup finds them) but are deleted only when control is
// back in the event loop: the rebuild is often run by a click on one of those very widgets,
// which must outlive its own event handler.
class LayoutItems {
public:
    static void clear(QLayout* layout);
};

} // namespace qm
