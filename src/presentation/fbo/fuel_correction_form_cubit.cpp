/*
 * Holds the state of one fuel report and moves it between statuses. The setters each emit a
 * changed copy of the state and drop the last validation error. submit() checks the price, may
 * stop at confirmingLargeDelta, then emits submitting, hands a draft to the repository and ends in
 * done or failed. A caller answers a stop by calling submit() again with confirmedDelta set, or
 * backToEditing().
 */
#include "presentation/fbo/fuel_correction_form_cubit.h"

#include "data/fbo/fbo_repository.h"

#include <cmath>

namespace qm {
namespace {

// Runs before the base class is constructed, so it uses only its arguments. An empty fuel or
// service type, as a new report passes, becomes "100LL" or "self-serve".
FuelCorrectionFormState fuelFormInitial(QString fuelType, QString serviceType, bool signedIn)
{
    FuelCorrectionFormState state;
    state.status = signedIn ? FuelCorrectionFormStatus::editing : FuelCorrectionFormStatus::signInRequired;
    state.fuelType = fuelType.isEmpty() ? QStringLiteral("100LL") : std::move(fuelType);
    state.serviceType = serviceType.isEmpty() ? QStringLiteral("self-serve") : std::move(serviceType);
    return state;
}

} // namespace

FuelCorrectionFormCubit::FuelCorrectionFormCubit(FboRepository& repository, QString airportId, QString fboName,
                                                 std::optional<double> currentPrice, QString fuelType, QString serviceType, bool signedIn,
                                                 QObject* parent)
    : Cubit(fuelFormInitial(std::move(fuelType), std::move(serviceType), signedIn), repository.clock(), parent),
      m_repository(&repository),
      m_airportId(std::move(airportId)),
      m_fboName(std::move(fboName)),
      m_currentPrice(currentPrice)
{
}

// The status stays as it is: after a failed submission the form remains failed until the next
// submit().
void FuelCorrectionFormCubit::setFuelType(const QString& fuelType)
{
    FuelCorrectionFormState next = state();
    next.fuelType = fuelType;
    next.validationError.reset();
    emit(std::move(next));
}

void FuelCorrectionFormCubit::setServiceType(const QString& serviceType)
{
    FuelCorrectionFormState next = state();
    next.serviceType = serviceType;
    next.validationError.reset();
    emit(std::move(next));
}

void FuelCorrectionFormCubit::setUnavailable(bool unavailable)
{
    FuelCorrectionFormState next = state();
    next.unavailable = unavailable;
    next.validationError.reset();
    emit(std::move(next));
}

void FuelCorrectionFormCubit::backToEditing()
{
    FuelCorrectionFormState next = state();
    next.status = FuelCorrectionFormStatus::editing;
    next.validationError.reset();
    emit(std::move(next));
}

// The range is tested before rounding, so 20.004 is refused although it would round to 20.00.
// "$6.456" loses its sign, parses as 6.456 and comes back as 6.46.
FuelCorrectionFormCubit::Validation FuelCorrectionFormCubit::validatePrice(const QString& text)
{
    QString cleaned = text.trimmed();
    cleaned.remove(QLatin1Char('$'));
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return {std::nullopt, kNotAPrice};
    }
    if (value < kMinPrice || value > kMaxPrice) {
        return {std::nullopt, kOutOfRange};
    }
    return {QString::number(value, 'f', 2).toDouble(), std::nullopt};
}

QCoro::Task<void> FuelCorrectionFormCubit::submit(QString priceText, bool confirmedDelta)
{
    // A submission under way or finished cannot be started again. The statuses failed and
    // confirmingLargeDelta pass, which is how a retry and a confirmation get through.
    if (state().status == FuelCorrectionFormStatus::signInRequired || state().status == FuelCorrectionFormStatus::submitting ||
        state().status == FuelCorrectionFormStatus::done || isClosed()) {
        co_return;
    }
    std::optional<double> price;
    if (!state().unavailable) {
        const Validation validation = validatePrice(priceText);
        if (validation.error) {
            FuelCorrectionFormState next = state();
            next.status = FuelCorrectionFormStatus::editing;
            next.validationError = validation.error;
            emit(std::move(next));
            co_return;
        }
        price = validation.price;
        // The test for a price above zero also keeps the division below from dividing by zero.
        if (!confirmedDelta && m_currentPrice && *m_currentPrice > 0) {
            const double ratio = std::abs(*price - *m_currentPrice) / *m_currentPrice;
            if (ratio > kLargeDeltaRatio) {
                FuelCorrectionFormState next = state();
                next.status = FuelCorrectionFormStatus::confirmingLargeDelta;
                // Rounds to the nearest whole percent: from 4.00 to 6.45 the ratio is 0.6125, so
                // 61 is shown. A ratio of exactly 0.4, as from 5.00 to 7.00, does not get here.
                next.deltaPercent = static_cast<int>(std::floor(ratio * 100 + 0.5));
                next.validationError.reset();
                emit(std::move(next));
                co_return;
            }
        }
    }
    FuelCorrectionFormState submitting = state();
    submitting.status = FuelCorrectionFormStatus::submitting;
    submitting.validationError.reset();
    // Emitted before the repository is called, so a second submit() meanwhile stops at the status
    // check above. The local copy stays and fills the draft.
    emit(submitting);

    FuelPriceCorrectionDraft draft;
    draft.airportId = m_airportId;
    draft.fboName = m_fboName;
    draft.fuelType = submitting.fuelType;
    draft.serviceType = submitting.serviceType;
    draft.unavailable = submitting.unavailable;
    // Stays empty when the fuel is reported unavailable, whatever text was passed in.
    draft.price = price;
    draft.previousPrice = m_currentPrice;

    auto self = guard();
    QCoro::Task<Result<QString>> stored = m_repository->submitCorrection(std::move(draft));
    const Result<QString> result = co_await std::move(stored);
    // The form may have been closed or destroyed during the wait, so no member may be touched
    // before this check.
    if (!self || isClosed()) {
        co_return;
    }
    // Read afresh after the wait, so choices emitted in the meantime are not overwritten by the
    // older copy.
    FuelCorrectionFormState next = state();
    if (result.isFailure()) {
        next.status = FuelCorrectionFormStatus::failed;
        next.failureMessage = result.failure().message();
    } else {
        next.status = FuelCorrectionFormStatus::done;
    }
    emit(std::move(next));
}

} // namespace qm
