#include "presentation/checklists/checklist_bloc.h"

#include "core/log/app_logger.h"
#include "data/backend/convex_client_provider.h"

// States are changed with designated initialisers that name only the fields that change.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace qm {
namespace {

void logChecklistBloc(const QString& message) { AppLogger::debug(QStringLiteral("ChecklistBloc"), message); }

// Detached backend calls of a run: their results are not looked at.
QCoro::Task<void> fireChecklistCall(QCoro::Task<Result<>> call) { co_await std::move(call); }

} // namespace

ChecklistBloc::ChecklistBloc(ConvexClientProvider& convex, Clock& clock, QObject* parent)
    : Bloc(ChecklistState{}, clock, parent), m_repository(std::make_shared<ChecklistRepository>(convex, clock))
{
    on<LoadChecklists>([this](LoadChecklists) { return onLoad(); });
    on<CreateChecklist>([this](CreateChecklist e) { return onCreate(std::move(e)); });
    on<UpdateChecklist>([this](UpdateChecklist e) { return onUpdate(std::move(e)); });
    on<DeleteChecklist>([this](DeleteChecklist e) { return onDelete(std::move(e)); });
    on<DuplicateChecklist>([this](DuplicateChecklist e) { return onDuplicate(std::move(e)); });
    on<SelectChecklist>([this](const SelectChecklist& e) { onSelect(e); });
    on<ToggleItemCompletion>([this](const ToggleItemCompletion& e) { onToggle(e); });
    on<ResetChecklistRun>([this](ResetChecklistRun) { onReset(); });
    on<ClearSelectedChecklist>([this](ClearSelectedChecklist) {
        emit(state().copyWith({.clearSelectedChecklist = true, .clearRunState = true}));
    });
    on<ChecklistsUpdated>([this](ChecklistsUpdated e) { emit(state().copyWith({.checklists = std::move(e.checklists)})); });
    on<ChecklistRunRegistered>([this](const ChecklistRunRegistered& e) { onRunRegistered(e); });
}

ChecklistBloc::~ChecklistBloc() = default;

void ChecklistBloc::close()
{
    m_subscription.reset();
    Bloc::close();
}

QCoro::Task<void> ChecklistBloc::onLoad()
{
    auto self = guard();
    std::shared_ptr<ChecklistRepository> repository = m_repository;
    emit(state().copyWith({.status = ChecklistStatus::loading}));
    Result<std::vector<Checklist>> result = co_await repository->getChecklists();
    if (!self || isClosed()) {
        co_return;
    }
    if (result.isFailure()) {
        emit(state().copyWith({.status = ChecklistStatus::error, .errorMessage = result.failure().message()}));
    } else {
        emit(state().copyWith({.status = ChecklistStatus::loaded, .checklists = std::move(result).value(), .clearError = true}));
    }
    setupSubscription();
}

void ChecklistBloc::setupSubscription()
{
    m_subscription.reset();
    try {
        m_subscription = m_repository->subscribeToChecklists();
    } catch (const std::exception& error) {
        logChecklistBloc(QStringLiteral("Failed to set up subscription: ") + QString::fromStdString(error.what()));
        return;
    }
    connect(m_subscription.get(), &ChecklistSubscription::checklistsReceived, this,
            [this](const std::vector<Checklist>& checklists) { add(ChecklistsUpdated{checklists}); });
    connect(m_subscription.get(), &ChecklistSubscription::failed, this,
            [](const QString& error) { logChecklistBloc(QStringLiteral("Subscription error: ") + error); });
}

QCoro::Task<void> ChecklistBloc::afterSave(Result<> result)
{
    auto self = guard();
    if (result.isFailure()) {
        emit(state().copyWith({.status = ChecklistStatus::error, .errorMessage = result.failure().message()}));
        co_return;
    }
    emit(state().copyWith({.status = ChecklistStatus::loaded, .clearError = true}));
    // The editor's page closes on this report, and this holder with it.
    if (!self || isClosed()) {
        co_return;
    }
    add(LoadChecklists{});
}

QCoro::Task<void> ChecklistBloc::onCreate(CreateChecklist event)
{
    auto self = guard();
    std::shared_ptr<ChecklistRepository> repository = m_repository;
    emit(state().copyWith({.status = ChecklistStatus::saving}));
    Result<QString> result = co_await repository->createChecklist(event.name, event.category, event.items, event.isTemplate);
    if (!self || isClosed()) {
        co_return;
    }
    // Made before the co_await: GCC 12 mishandles a conditional inside one.
    Result<> saved = Result<>::success();
    if (result.isFailure()) {
        saved = Result<>(result.failure());
    }
    co_await afterSave(saved);
}

QCoro::Task<void> ChecklistBloc::onUpdate(UpdateChecklist event)
{
    auto self = guard();
    std::shared_ptr<ChecklistRepository> repository = m_repository;
    emit(state().copyWith({.status = ChecklistStatus::saving}));
    Result<> result = co_await repository->updateChecklist(event.id, event.name, event.category, event.items, event.isTemplate);
    if (!self || isClosed()) {
        co_return;
    }
    co_await afterSave(result);
}

QCoro::Task<void> ChecklistBloc::onDuplicate(DuplicateChecklist event)
{
    auto self = guard();
    std::shared_ptr<ChecklistRepository> repository = m_repository;
    emit(state().copyWith({.status = ChecklistStatus::saving}));
    Result<QString> result = co_await repository->duplicateChecklist(event.id, event.name, event.asTemplate);
    if (!self || isClosed()) {
        co_return;
    }
    // Made before the co_await: GCC 12 mishandles a conditional inside one.
    Result<> saved = Result<>::success();
    if (result.isFailure()) {
        saved = Result<>(result.failure());
    }
    co_await afterSave(saved);
}

QCoro::Task<void> ChecklistBloc::onDelete(DeleteChecklist event)
{
    auto self = guard();
    std::shared_ptr<ChecklistRepository> repository = m_repository;
    emit(state().copyWith({.status = ChecklistStatus::saving}));
    Result<> result = co_await repository->deleteChecklist(event.id);
    if (!self || isClosed()) {
        co_return;
    }
    if (result.isFailure()) {
        emit(state().copyWith({.status = ChecklistStatus::error, .errorMessage = result.failure().message()}));
        co_return;
    }
    const bool wasSelected = state().selectedChecklist && state().selectedChecklist->id == event.id;
    emit(state().copyWith(
        {.status = ChecklistStatus::loaded, .clearSelectedChecklist = wasSelected, .clearRunState = wasSelected, .clearError = true}));
    add(LoadChecklists{});
}

ChecklistRunState ChecklistBloc::newRun(const Checklist& checklist) const
{
    ChecklistRunState run;
    run.checklistId = checklist.id;
    run.startedAt = clock().now().toLocalTime();
    return run;
}

void ChecklistBloc::onSelect(const SelectChecklist& event)
{
    ChecklistRunState run = newRun(event.checklist);
    ++m_runGeneration;
    emit(state().copyWith({.selectedChecklist = event.checklist, .runState = run}));
    QCoro::Task<void> started = startRemoteRun(run, m_runGeneration);
    Q_UNUSED(started);
}

void ChecklistBloc::onReset()
{
    if (!state().selectedChecklist) {
        return;
    }
    ChecklistRunState run = newRun(*state().selectedChecklist);
    ++m_runGeneration;
    emit(state().copyWith({.runState = run}));
    QCoro::Task<void> started = startRemoteRun(run, m_runGeneration);
    Q_UNUSED(started);
}

void ChecklistBloc::onToggle(const ToggleItemCompletion& event)
{
    if (!state().runState) {
        return;
    }
    QStringList ids = state().runState->completedItemIds;
    const bool check = !ids.contains(event.itemId);
    if (check) {
        ids.append(event.itemId);
    } else {
        ids.removeAll(event.itemId);
    }
    emit(state().copyWith({.runState = state().runState->copyWith(ids)}));
    const std::optional<QString> runId = state().runState->runId;
    if (runId && check) {
        sendCompleteItem(event.itemId, *runId);
        if (state().isRunComplete()) {
            sendCompleteRun(*runId);
        }
    }
}

QCoro::Task<void> ChecklistBloc::startRemoteRun(ChecklistRunState run, int generation)
{
    auto self = guard();
    std::shared_ptr<ChecklistRepository> repository = m_repository;
    Result<QString> result = co_await repository->startRun(run.checklistId);
    if (result.isFailure()) {
        logChecklistBloc(QStringLiteral("startRun failed (run stays local): ") + result.failure().message());
        co_return;
    }
    if (!self || isClosed()) {
        co_return;
    }
    add(ChecklistRunRegistered{run.checklistId, run.startedAt, result.value(), generation});
}

void ChecklistBloc::onRunRegistered(const ChecklistRunRegistered& event)
{
    const std::optional<ChecklistRunState>& run = state().runState;
    // A run started in the same millisecond as a reset one has the same start time; the
    // generation tells them apart so a late answer never lands on the new run.
    if (!run || run->checklistId != event.checklistId || run->startedAt != event.startedAt || run->runId
        || event.generation != m_runGeneration) {
        return;
    }
    emit(state().copyWith({.runState = run->copyWith(std::nullopt, event.runId)}));
    for (const QString& itemId : state().runState->completedItemIds) {
        sendCompleteItem(itemId, event.runId);
    }
    if (state().isRunComplete()) {
        sendCompleteRun(event.runId);
    }
}

void ChecklistBloc::sendCompleteItem(QString itemId, QString runId)
{
    QCoro::Task<void> call = fireChecklistCall(m_repository->completeItem(std::move(itemId), std::move(runId)));
    Q_UNUSED(call);
}

void ChecklistBloc::sendCompleteRun(QString runId)
{
    QCoro::Task<void> call = fireChecklistCall(m_repository->completeRun(std::move(runId)));
    Q_UNUSED(call);
}

} // namespace qm

#pragma GCC diagnostic pop
