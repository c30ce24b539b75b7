#pragma once

#include "core/bloc/bloc.h"
#include "presentation/fbo/fuel_correction_form_state.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace qm {

class FboRepository;

// The holder of one fuel-price report form: the chosen fuel, service and "unavailable" flag, the
// price's validation ($1.00 to $20.00, rounded to cents), a confirmation when the price differs
// from the current one by more than 40 %, and the submission through the repository.
class FuelCorrectionFormCubit : public Cubit<FuelCorrectionFormState> {
public:
    static inline const QString kNotAPrice = QStringLiteral("Enter a price like 6.45");
    static inline const QString kOutOfRange = QStringLiteral("Enter a price between $1.00 and $20.00");
    static constexpr double kMinPrice = 1.0;
    static constexpr double kMaxPrice = 20.0;
    static constexpr double kLargeDeltaRatio = 0.4;

    // `currentPrice`: the corrected row's price, none for a new report or a row without one.
    FuelCorrectionFormCubit(FboRepository& repository, QString airportId, QString fboName, std::optional<double> currentPrice,
                            QString fuelType, QString serviceType, bool signedIn, QObject* parent = nullptr);

    const QString& airportId() const { return m_airportId; }
    const QString& fboName() const { return m_fboName; }
    std::optional<double> currentPrice() const { return m_currentPrice; }

    void setFuelType(const QString& fuelType);
    void setServiceType(const QString& serviceType);
    void setUnavailable(bool unavailable);
    void backToEditing();
    // Validates the price text (ignored when "unavailable"), asks for confirmation of a large
    // change unless `confirmedDelta`, then stores the report: `done`, or `failed` with a message.
    QCoro::Task<void> submit(QString priceText, bool confirmedDelta = false);

    // The price the text stands for, rounded to cents, or the message that refuses it.
    struct Validation {
        std::optional<double> price;
        std::optional<QString> error;
    };
    static Validation validatePrice(const QString& text);

private:
    FboRepository* m_repository;
    QString m_airportId;
    QString m_fboName;
    std::optional<double> m_currentPrice;
};

} // namespace qm
