#pragma once

#include "data/logbook/logbook_test_rig.h"
#include "data/share/share_service.h"
#include "presentation/common/message_area.h"
#include "presentation/logbook/logbook_bloc.h"
#include "support/recording_share_sink.h"
#include "support/temp_dir.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace qm::test {

// A window with a snack-bar area and a logbook holder over the real cache, offline unless a test
// goes online; widgets under test are made as the window's children.
class LogbookScreenRig : public LogbookTestRig {
protected:
    LogbookScreenRig()
    {
        m_window.resize(900, 760);
        m_messages = new MessageArea(&m_window);
        auto sink = std::make_unique<RecordingShareSink>();
        m_sink = sink.get();
        m_share = std::make_unique<ShareService>(m_shareDir.path(), std::move(sink));
    }
    ~LogbookScreenRig() override
    {
        if (m_bloc) {
            m_bloc->close();
        }
    }

    LogbookBloc& bloc()
    {
        if (!m_bloc) {
            m_bloc = std::make_unique<LogbookBloc>(services(), m_clock);
        }
        return *m_bloc;
    }
    void loadAndSettle()
    {
        bloc().add(LoadLogbookEntries{});
        ASSERT_TRUE(waitUntil([&] { return bloc().state().status == LogbookStatus::loaded || bloc().state().status == LogbookStatus::error; }));
    }

    template <typename W>
    W* find(const QString& key) const
    {
        return m_window.findChild<W*>(key);
    }
    QString snack() const { return m_messages->isVisible() ? m_messages->text() : QString(); }

    QWidget m_window;
    MessageArea* m_messages = nullptr;
    TempDir m_shareDir;
    RecordingShareSink* m_sink = nullptr;
    std::unique_ptr<ShareService> m_share;
    std::unique_ptr<LogbookBloc> m_bloc;
};

} // namespace qm::test
