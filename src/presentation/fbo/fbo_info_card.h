#pragma once

#include "domain/fbo/fbo.h"

#include <QDateTime>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

namespace qm {

class UrlLauncher;

// One FBO of the selected airport: name and rating, fuel brand, the fuel price table (each row
// with where its price comes from and how old it is), contact chips that open the phone, browser
// or mail program, services and certifications. A tapped price row, or "Report a price", is
// handed to the report action (the price, or none for a new report).
class FboInfoCard : public QFrame {
    Q_OBJECT
public:
    using ReportAction = std::function<void(std::optional<FuelPrice> price)>;

    // `now` dates the prices' ages.
    FboInfoCard(Fbo fbo, ReportAction onReport, UrlLauncher& launcher, const QDateTime& now, QWidget* parent = nullptr);

    const Fbo& fbo() const { return m_fbo; }

    // Fuel and service codes as the table shows them ("JET-A" → "Jet-A", "self-serve" →
    // "Self-Serve"; anything else unchanged).
    static QString fuelLabel(const QString& fuelType);
    static QString serviceLabel(const QString& serviceType);
    // The link a contact opens: "tel:" + phone, the website ("https://" in front when it does not
    // begin with "http"), "mailto:" + address.
    static QString phoneLink(const QString& phone);
    static QString websiteLink(const QString& website);
    static QString emailLink(const QString& email);
    // Opens the link when it parses, its scheme is http, https, tel or mailto, and the launcher
    // can open it; answers whether it was handed over. Nothing is reported to the pilot.
    static bool launchContact(UrlLauncher& launcher, const QString& link);

private:
    QWidget* buildHeader();
    QWidget* buildFuelPriceTable(const QDateTime& now);
    QWidget* buildContactRow();
    QWidget* buildChipWrap(const QStringList& texts, bool certification);

    Fbo m_fbo;
    ReportAction m_onReport;
    UrlLauncher* m_launcher;
};

} // namespace qm
