#include "presentation/common/material_icons.h"

#include "core/log/app_logger.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

// Resources of a static library are registered by hand, outside any namespace.
static void qmInitMaterialIconResources() { Q_INIT_RESOURCE(material_icons); }

namespace qm {
namespace {

struct MaterialIconFont {
    QString family;
    QHash<QString, char32_t> codepoints;
};

const MaterialIconFont& materialIconFont()
{
    static const MaterialIconFont loaded = [] {
        qmInitMaterialIconResources();
        MaterialIconFont font;
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/qm/icons/MaterialIcons-Regular.ttf"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty()) {
            AppLogger::error(QStringLiteral("MaterialIcons"), QStringLiteral("icon font could not be loaded"));
        } else {
            font.family = families.front();
        }
        // The package's list holds one line per icon: "name": hexcodepoint,
        QFile list(QStringLiteral(":/qm/icons/codepoints.scss"));
        if (list.open(QIODevice::ReadOnly)) {
            static const QRegularExpression line(QStringLiteral("^\\s*\"([a-z0-9_]+)\"\\s*:\\s*([0-9a-fA-F]+)\\s*,?\\s*$"));
            while (!list.atEnd()) {
                const auto match = line.match(QString::fromUtf8(list.readLine()));
                if (match.hasMatch()) {
                    bool ok = false;
                    const uint cp = match.captured(2).toUInt(&ok, 16);
                    if (ok) {
                        font.codepoints.insert(match.captured(1), char32_t(cp));
                    }
                }
            }
        }
        return font;
    }();
    return loaded;
}

// Draws the glyph at whatever size and device pixel ratio is asked for.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(QString glyph, QColor color, QColor selectedColor)
        : m_glyph(std::move(glyph)), m_color(std::move(color)), m_selected(std::move(selectedColor))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        QColor color = (mode == QIcon::Selected || state == QIcon::On) ? m_selected : m_color;
        if (mode == QIcon::Disabled) {
            color.setAlphaF(color.alphaF() * 0.38f);
        }
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setPen(color);
        painter->setFont(MaterialIcons::font(qMin(rect.width(), rect.height())));
        painter->drawText(rect, Qt::AlignCenter, m_glyph);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // QIcon asks for the size in device pixels; the glyph is drawn at that resolution.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        painter.end();
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(m_glyph, m_color, m_selected); }
    QString key() const override { return QStringLiteral("qm_glyph"); }

private:
    QString m_glyph;
    QColor m_color;
    QColor m_selected;
};

} // namespace

QString MaterialIcons::family() { return materialIconFont().family; }

std::optional<char32_t> MaterialIcons::codepoint(const QString& name)
{
    const auto& codepoints = materialIconFont().codepoints;
    const auto it = codepoints.constFind(name);
    if (it == codepoints.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

QString MaterialIcons::glyph(const QString& name)
{
    const auto cp = codepoint(name);
    if (!cp) {
        return {};
    }
    const char32_t text[] = {*cp};
    return QString::fromUcs4(text, 1);
}

QFont MaterialIcons::font(int pixelSize)
{
    QFont f(family());
    f.setPixelSize(qMax(1, pixelSize));
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QIcon MaterialIcons::icon(const QString& name, const QColor& color) { return icon(name, color, color); }

QIcon MaterialIcons::icon(const QString& name, const QColor& color, const QColor& selectedColor)
{
    return QIcon(new GlyphIconEngine(glyph(name), color, selectedColor));
}

} // namespace qm
