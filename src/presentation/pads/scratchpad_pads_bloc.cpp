#include "presentation/pads/scratchpad_pads_bloc.h"

#include "core/preferences/preferences_store.h"

namespace qm {

ScratchpadPadsBloc::ScratchpadPadsBloc(ScratchpadPadsRepository repository, PreferencesStore& preferences, Clock& clock, QObject* parent)
    : Bloc(ScratchpadPadsState{}, clock, parent),
      m_repository(std::make_shared<ScratchpadPadsRepository>(std::move(repository))),
      m_preferences(&preferences)
{
    on<LoadPads>([this](LoadPads) { return onLoad(); });
    on<CreatePad>([this](CreatePad e) { return onCreate(std::move(e)); });
    on<DeletePad>([this](DeletePad e) { return onDelete(std::move(e)); });
}

std::optional<QString> ScratchpadPadsBloc::legacyFlagKey() const
{
    const std::optional<QString> user = m_repository->currentUser();
    if (!user) {
        return std::nullopt;
    }
    return kLegacyMigratedKeyPrefix + *user;
}

QCoro::Task<void> ScratchpadPadsBloc::onLoad()
{
    auto self = guard();
    std::shared_ptr<ScratchpadPadsRepository> repository = m_repository;
    Result<std::vector<ScratchpadPad>> local = co_await repository->listPads();
    if (!self || isClosed()) {
        co_return;
    }
    if (local.isFailure()) {
        emit(state().copyWith(PadsStatus::loading, std::nullopt, std::nullopt, std::nullopt, true));
    } else {
        const bool empty = local.value().empty();
        emit(state().copyWith(empty ? PadsStatus::loading : PadsStatus::loaded, local.value(), std::nullopt, std::nullopt, true));
    }
    const bool merged = co_await repository->refreshFromServer();
    if (!self || isClosed()) {
        co_return;
    }
    if (!merged) {
        if (local.isFailure()) {
            emit(state().copyWith(PadsStatus::error, std::nullopt, local.failure().message()));
        } else {
            emit(state().copyWith(PadsStatus::loaded, local.value()));
        }
        co_return;
    }
    Result<std::vector<ScratchpadPad>> fresh = co_await repository->listPads();
    if (!self || isClosed()) {
        co_return;
    }
    // The legacy pad is carried over once per pilot: a deleted "Notes" must not come back.
    const std::optional<QString> flagKey = legacyFlagKey();
    const bool migrated = flagKey && m_preferences->getBool(*flagKey).value_or(false);
    if (fresh.isSuccess() && fresh.value().empty() && flagKey && !migrated) {
        const QString legacy = co_await repository->fetchLegacyContent();
        if (!self || isClosed()) {
            co_return;
        }
        if (!legacy.trimmed().isEmpty()) {
            Result<QString> created = co_await repository->createPad(QStringLiteral("Notes"), PadTemplate::text, legacy);
            if (!self || isClosed()) {
                co_return;
            }
            if (created.isSuccess()) {
                m_preferences->setBool(*flagKey, true);
            }
            fresh = co_await repository->listPads();
            if (!self || isClosed()) {
                co_return;
            }
        }
    }
    if (fresh.isFailure()) {
        emit(state().copyWith(PadsStatus::error, std::nullopt, fresh.failure().message()));
    } else {
        emit(state().copyWith(PadsStatus::loaded, fresh.value()));
    }
}

QCoro::Task<void> ScratchpadPadsBloc::onCreate(CreatePad event)
{
    auto self = guard();
    std::shared_ptr<ScratchpadPadsRepository> repository = m_repository;
    Result<QString> created = co_await repository->createPad(event.name, event.padTemplate);
    if (!self || isClosed()) {
        co_return;
    }
    if (created.isFailure()) {
        emit(state().copyWith(PadsStatus::error, std::nullopt, created.failure().message()));
        co_return;
    }
    Result<std::vector<ScratchpadPad>> pads = co_await repository->listPads();
    if (!self || isClosed()) {
        co_return;
    }
    if (pads.isFailure()) {
        emit(state().copyWith(PadsStatus::error, std::nullopt, pads.failure().message()));
        co_return;
    }
    emit(state().copyWith(PadsStatus::loaded, pads.value(), std::nullopt, created.value(), true));
}

QCoro::Task<void> ScratchpadPadsBloc::onDelete(DeletePad event)
{
    auto self = guard();
    std::shared_ptr<ScratchpadPadsRepository> repository = m_repository;
    Result<> deleted = co_await repository->deletePad(event.id);
    if (!self || isClosed()) {
        co_return;
    }
    if (deleted.isFailure()) {
        emit(state().copyWith(PadsStatus::error, std::nullopt, deleted.failure().message()));
        co_return;
    }
    add(LoadPads{});
}

} // namespace qm
