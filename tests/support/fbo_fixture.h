#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qm {
class Database;
}

namespace qm::test {

// A small FBO directory "fbo.db" in the shape the data host publishes: `fbos`, `fuel_prices`,
// `scrape_metadata` and, when asked, `fuel_price_overrides` (whose presence also brings the
// `observed_at` column of `fuel_prices`).
class FboFixture {
public:
    struct FboRow {
        qint64 id = 0;
        QString airportId;
        QString name;
        std::optional<QString> phone;
        std::optional<QString> website;
        std::optional<QString> email;
        std::optional<QString> fuelBrand;
        std::optional<double> ratingScore;
        std::optional<int> ratingCount;
        std::optional<QString> services;       // stored text, JSON or not
        std::optional<QString> certifications; // stored text
    };

    // Creates the file (and its folder) at `path`.
    FboFixture(const QString& path, bool withOverrides);
    ~FboFixture();

    // The file in "<dataDirectory>/fbo/fbo.db".
    static QString pathIn(const QString& dataDirectory);

    void addFbo(const FboRow& row);
    void addFbo(qint64 id, const QString& airportId, const QString& name);
    void addPrice(qint64 fboId, const QString& fuelType, std::optional<double> price, const QString& serviceType,
                  std::optional<QString> observedAt = std::nullopt, std::optional<QString> lastUpdated = std::nullopt);
    void addOverride(qint64 fboId, const QString& fuelType, const QString& serviceType, std::optional<double> price, bool available,
                     std::optional<QString> observedAt);
    void setMetadata(const QString& key, const QString& value);
    // Builds the indexes a published directory carries.
    void addIndexes();

    Database& database() { return *m_db; }
    // Closes the file so that readers see it whole.
    void close();

private:
    std::unique_ptr<Database> m_db;
    bool m_withOverrides;
};

} // namespace qm::test
