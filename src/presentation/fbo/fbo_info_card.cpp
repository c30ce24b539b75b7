#include "presentation/fbo/fbo_info_card.h"

#include "platform/launcher/url_launcher.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/fbo/fbo_colors.h"
#include "presentation/common/flow_layout.h"
#include "presentation/fbo/price_provenance_chip.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qm {
namespace {

// A whole area that acts as one button: the price rows and the contact chips.
class FboTapArea : public QFrame {
public:
    explicit FboTapArea(std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setAttribute(Qt::WA_StyledBackground);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            tap();
        }
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            tap();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    void tap()
    {
        if (m_onTap) {
            // A copy: the action may rebuild the card.
            auto action = m_onTap;
            action();
        }
    }
    std::function<void()> m_onTap;
};

QLabel* fboIconLabel(const QString& icon, QRgb color, int size)
{
    auto* label = new QLabel(MaterialIcons::glyph(icon));
    label->setFont(MaterialIcons::font(size));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(color).name()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QFrame* fboDivider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(AppTheme::raised).name()));
    return line;
}

} // namespace

FboInfoCard::FboInfoCard(Fbo fbo, ReportAction onReport, UrlLauncher& launcher, const QDateTime& now, QWidget* parent)
    : QFrame(parent), m_fbo(std::move(fbo)), m_onReport(std::move(onReport)), m_launcher(&launcher)
{
    setObjectName(QStringLiteral("fbo_card_%1").arg(m_fbo.id));
    setAttribute(Qt::WA_StyledBackground);
    // The card's sections lie on the card's own surface.
    setStyleSheet(QStringLiteral("QWidget { background: transparent; } QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                      .arg(objectName(), QColor::fromRgba(AppTheme::surface).name(), QColor::fromRgba(AppTheme::raised).name())
                      .arg(AppTheme::cardRadius));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addWidget(buildHeader());
    if (m_fbo.fuelBrand && !m_fbo.fuelBrand->isEmpty()) {
        QLabel* brand = FboColors::label(*m_fbo.fuelBrand, FboColors::grey, 12);
        brand->setObjectName(QStringLiteral("fbo_brand"));
        column->addWidget(brand);
    }
    if (m_fbo.hasFuelPrices()) {
        column->addWidget(buildFuelPriceTable(now));
    }
    if (m_fbo.phone || m_fbo.website || m_fbo.email) {
        column->addWidget(buildContactRow());
    }
    if (!m_fbo.services.isEmpty()) {
        column->addWidget(buildChipWrap(m_fbo.services, false));
    }
    if (!m_fbo.certifications.isEmpty()) {
        column->addWidget(buildChipWrap(m_fbo.certifications, true));
    }
}

QString FboInfoCard::fuelLabel(const QString& fuelType)
{
    if (fuelType == QStringLiteral("JET-A")) {
        return QStringLiteral("Jet-A");
    }
    if (fuelType == QStringLiteral("MOGAS")) {
        return QStringLiteral("MoGas");
    }
    return fuelType;
}

QString FboInfoCard::serviceLabel(const QString& serviceType)
{
    if (serviceType == QStringLiteral("self-serve")) {
        return QStringLiteral("Self-Serve");
    }
    if (serviceType == QStringLiteral("full-serve")) {
        return QStringLiteral("Full-Serve");
    }
    return serviceType;
}

QString FboInfoCard::phoneLink(const QString& phone) { return QStringLiteral("tel:") + phone; }

QString FboInfoCard::websiteLink(const QString& website)
{
    return website.startsWith(QStringLiteral("http")) ? website : QStringLiteral("https://") + website;
}

QString FboInfoCard::emailLink(const QString& email) { return QStringLiteral("mailto:") + email; }

bool FboInfoCard::launchContact(UrlLauncher& launcher, const QString& link)
{
    const QUrl url(link, QUrl::TolerantMode);
    if (!url.isValid()) {
        return false;
    }
    // Directory text is outside input: only links to a web page, a phone or a mail program open,
    // never a file, a script or another program's scheme.
    static const QStringList allowed = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("tel"), QStringLiteral("mailto")};
    if (!allowed.contains(url.scheme().toLower())) {
        return false;
    }
    if (!launcher.canLaunch(url)) {
        return false;
    }
    return launcher.launch(url);
}

QWidget* FboInfoCard::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(fboIconLabel(QStringLiteral("local_gas_station"), FboColors::amber, 20));
    QLabel* name = FboColors::label(m_fbo.name, AppTheme::title, 16, 600);
    name->setObjectName(QStringLiteral("fbo_name"));
    name->setWordWrap(true);
    row->addWidget(name, 1);
    if (const auto rating = m_fbo.ratingDisplay()) {
        auto* badge = new QFrame;
        badge->setObjectName(QStringLiteral("fbo_rating_badge"));
        badge->setAttribute(Qt::WA_StyledBackground);
        badge->setStyleSheet(QStringLiteral("QFrame#fbo_rating_badge { background: %1; border-radius: 6px; }").arg(AppTheme::rgba(FboColors::amber, 0.15)));
        auto* badgeRow = new QHBoxLayout(badge);
        badgeRow->setContentsMargins(6, 2, 8, 2);
        badgeRow->setSpacing(3);
        badgeRow->addWidget(fboIconLabel(QStringLiteral("star"), FboColors::amber, 13));
        QLabel* text = FboColors::label(*rating, FboColors::amber, 12, 600);
        text->setObjectName(QStringLiteral("fbo_rating"));
        badgeRow->addWidget(text);
        row->addWidget(badge, 0, Qt::AlignTop);
    }
    return header;
}

QWidget* FboInfoCard::buildFuelPriceTable(const QDateTime& now)
{
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("fbo_fuel_table"));
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    QLabel* caption = FboColors::label(QStringLiteral("FUEL PRICES"), FboColors::grey, 10, 600);
    QFont captionFont = caption->font();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    caption->setFont(captionFont);
    column->addWidget(caption);

    // Type : Service : Price = 3 : 3 : 2, the price right-aligned; the edit icon's room is kept
    // in the heading so its "Price" sits over the figures.
    const auto tableRow = [](QWidget* type, QWidget* service, QWidget* price) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(type, 3);
        row->addWidget(service, 3);
        row->addWidget(price, 2);
        return row;
    };
    QLabel* headType = FboColors::label(QStringLiteral("Type"), AppTheme::muted, 11, 600);
    QLabel* headService = FboColors::label(QStringLiteral("Service"), AppTheme::muted, 11, 600);
    QLabel* headPrice = FboColors::label(QStringLiteral("Price"), AppTheme::muted, 11, 600);
    headPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headPrice->setContentsMargins(0, 0, 20, 0);
    auto* heading = new QWidget;
    QHBoxLayout* headRow = tableRow(headType, headService, headPrice);
    headRow->setContentsMargins(8, 0, 8, 0);
    heading->setLayout(headRow);
    column->addWidget(heading);
    column->addWidget(fboDivider());

    int index = 0;
    for (const FuelPrice& price : m_fbo.fuelPrices) {
        if (!price.price && !price.unavailable) {
            continue;
        }
        auto* area = new FboTapArea([this, price] {
            if (m_onReport) {
                m_onReport(price);
            }
        });
        area->setObjectName(QStringLiteral("key_fbo_price_%1_%2").arg(m_fbo.id).arg(index));
        area->setToolTip(QStringLiteral("Report a new price"));
        area->setStyleSheet(QStringLiteral("QFrame#%1 { background: transparent; border-radius: 6px; } QFrame#%1:hover { background: %2; }")
                                .arg(area->objectName(), AppTheme::rgba(AppTheme::raised, 0.8)));
        auto* areaColumn = new QVBoxLayout(area);
        areaColumn->setContentsMargins(8, 5, 8, 5);
        areaColumn->setSpacing(3);
        QLabel* type = FboColors::label(fuelLabel(price.fuelType), AppTheme::bodyStrong, 13, 600);
        type->setObjectName(QStringLiteral("fbo_price_type"));
        QLabel* service = FboColors::label(serviceLabel(price.serviceType), AppTheme::body, 13);
        service->setObjectName(QStringLiteral("fbo_price_service"));
        auto* priceCell = new QWidget;
        auto* priceRow = new QHBoxLayout(priceCell);
        priceRow->setContentsMargins(0, 0, 0, 0);
        priceRow->setSpacing(6);
        QLabel* value = price.unavailable ? FboColors::label(QStringLiteral("Unavailable"), FboColors::grey, 12)
                                          : FboColors::label(price.formattedPrice(), FboColors::green, 14);
        if (!price.unavailable) {
            value->setFont(FboColors::priceFont(14));
        }
        value->setObjectName(QStringLiteral("fbo_price_value"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        priceRow->addWidget(value, 1);
        priceRow->addWidget(fboIconLabel(QStringLiteral("edit"), AppTheme::muted, 14));
        for (QWidget* w : {static_cast<QWidget*>(type), static_cast<QWidget*>(service), priceCell}) {
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        areaColumn->addLayout(tableRow(type, service, priceCell));
        if (PriceProvenanceChip::shows(price)) {
            auto* provenance = new PriceProvenanceChip(price, now);
            provenance->setAttribute(Qt::WA_TransparentForMouseEvents);
            areaColumn->addWidget(provenance);
        }
        column->addWidget(area);
        ++index;
    }

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 4, 0, 0);
    auto* report = new QPushButton(QStringLiteral("Report a price"));
    report->setObjectName(QStringLiteral("key_fbo_report_%1").arg(m_fbo.id));
    report->setFlat(true);
    report->setCursor(Qt::PointingHandCursor);
    report->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 12px; font-weight: 600; border: none; padding: 2px 0; "
                                         "background: transparent; text-align: left; } QPushButton:hover { text-decoration: underline; }")
                              .arg(QColor::fromRgba(FboColors::blue).name()));
    connect(report, &QPushButton::clicked, this, [this] {
        if (m_onReport) {
            auto action = m_onReport;
            action(std::nullopt);
        }
    });
    footer->addWidget(report);
    footer->addStretch(1);
    QLabel* credit = FboColors::label(QStringLiteral("Directory data · pilot reports"), AppTheme::muted, 11);
    credit->setObjectName(QStringLiteral("fbo_price_credit"));
    footer->addWidget(credit);
    column->addLayout(footer);
    return table;
}

QWidget* FboInfoCard::buildContactRow()
{
    auto* wrap = new QWidget;
    wrap->setObjectName(QStringLiteral("fbo_contacts"));
    auto* flow = new FlowLayout(12, 8, wrap);
    const auto addChip = [this, flow](const QString& key, const QString& icon, const QString& label, const QString& link) {
        UrlLauncher* launcher = m_launcher;
        auto* chip = new FboTapArea([launcher, link] { launchContact(*launcher, link); });
        chip->setObjectName(key);
        chip->setToolTip(link);
        chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: transparent; border: 1px solid %2; border-radius: 8px; } "
                                           "QFrame#%1:hover { background: %3; }")
                                .arg(key, AppTheme::rgba(FboColors::blue, 0.45), AppTheme::rgba(FboColors::blue, 0.12)));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 4, 10, 4);
        row->setSpacing(5);
        row->addWidget(fboIconLabel(icon, FboColors::blue, 15));
        QLabel* text = FboColors::label(label, FboColors::blue, 12, 500);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text);
        flow->addWidget(chip);
    };
    const qint64 id = m_fbo.id;
    if (m_fbo.phone) {
        addChip(QStringLiteral("key_fbo_phone_%1").arg(id), QStringLiteral("phone"), *m_fbo.phone, phoneLink(*m_fbo.phone));
    }
    if (m_fbo.website) {
        addChip(QStringLiteral("key_fbo_website_%1").arg(id), QStringLiteral("language"), QStringLiteral("Website"), websiteLink(*m_fbo.website));
    }
    if (m_fbo.email) {
        addChip(QStringLiteral("key_fbo_email_%1").arg(id), QStringLiteral("email"), *m_fbo.email, emailLink(*m_fbo.email));
    }
    return wrap;
}

QWidget* FboInfoCard::buildChipWrap(const QStringList& texts, bool certification)
{
    auto* wrap = new QWidget;
    wrap->setObjectName(certification ? QStringLiteral("fbo_certifications") : QStringLiteral("fbo_services"));
    auto* flow = new FlowLayout(6, 6, wrap);
    for (const QString& text : texts) {
        QLabel* chip = FboColors::label(text, certification ? FboColors::blue : AppTheme::body, 11, certification ? 600 : 400);
        chip->setObjectName(certification ? QStringLiteral("fbo_certification") : QStringLiteral("fbo_service"));
        chip->setStyleSheet(certification
                                ? QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 6px; padding: 2px 8px;")
                                      .arg(QColor::fromRgba(FboColors::blue).name(), AppTheme::rgba(FboColors::blue, 0.12),
                                           AppTheme::rgba(FboColors::blue, 0.45))
                                : QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 8px;")
                                      .arg(QColor::fromRgba(AppTheme::body).name(), QColor::fromRgba(AppTheme::raised).name()));
        flow->addWidget(chip);
    }
    return wrap;
}

} // namespace qm
