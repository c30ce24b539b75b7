#pragma once

#include "domain/pads/scratchpad_pad.h"

#include <QSizeF>

class QPainter;

namespace qm {

// Prints a template's form: titled zone bands, dividers, key letters, captions and prompts.
// It depends on the template and the canvas size alone, so the canvas draws it once per size.
class PadTemplatePainter {
public:
    static constexpr quint32 magenta = 0xFFD946EF;
    static constexpr quint32 slate = 0xFF94A3B8;
    static constexpr quint32 divider = 0xFF334155;

    explicit PadTemplatePainter(PadTemplate padTemplate) : m_template(padTemplate) {}

    PadTemplate padTemplate() const { return m_template; }
    void paint(QPainter& painter, QSizeF canvas) const;

private:
    PadTemplate m_template;
};

} // namespace qm
