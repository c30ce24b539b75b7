#pragma once

#include "core/bloc/bloc_base.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

class QWidget;

namespace qm {

// Where screens find their state holders: a scope sits on a widget (the session's on the main
// window, one on every routed page) and answers for holder types by type. Lookups start at a
// widget and go up through the widgets' parents to the nearest scope that provides the type.
//
// A provided holder is made at its first lookup, gets its first events right then, and is closed
// and destroyed with the scope. A holder handed in ready-made (adopt) belongs to someone else and
// is never closed here.
class HolderScope : public QObject {
    Q_OBJECT
public:
    // The scope becomes a child of the owner and lives as long as it.
    explicit HolderScope(QWidget* owner);
    ~HolderScope() override;

    template <typename H>
    using Factory = std::function<std::unique_ptr<H>()>;
    template <typename H>
    using FirstEvents = std::function<void(H&)>;

    // Makes H available here; made on first lookup, then sent its first events.
    template <typename H>
    void provide(Factory<H> make, FirstEvents<H> firstEvents = {})
    {
        static_assert(std::is_base_of_v<BlocBase, H>, "holders are Blocs or Cubits");
        Entry entry;
        entry.make = [make = std::move(make), firstEvents = std::move(firstEvents)]() -> std::unique_ptr<BlocBase> {
            std::unique_ptr<H> holder = make();
            if (holder && firstEvents) {
                firstEvents(*holder);
            }
            return holder;
        };
        replace(std::type_index(typeid(H)), std::move(entry));
    }

    // Makes an existing holder available here without taking it over.
    template <typename H>
    void adopt(H& holder)
    {
        Entry entry;
        entry.given = &holder;
        replace(std::type_index(typeid(H)), std::move(entry));
    }

    // The holder of this scope only (made now if provided but not made yet), or null.
    template <typename H>
    H* local()
    {
        return static_cast<H*>(lookup(std::type_index(typeid(H))));
    }

    bool provides(const std::type_index& type) const { return m_entries.count(type) > 0; }
    // Whether this scope has already made (or was given) its holder of H.
    template <typename H>
    bool isMade() const
    {
        const auto it = m_entries.find(std::type_index(typeid(H)));
        return it != m_entries.end() && (it->second.made || it->second.given);
    }

    // The nearest scope on the widget or above it, or null.
    static HolderScope* nearest(const QWidget* from);
    // The scope that encloses this one (found from the owner's parent widget), or null.
    HolderScope* enclosing() const;

    // The nearest holder of type H from the widget upwards, or null when no scope provides it.
    template <typename H>
    static H* find(const QWidget* from)
    {
        for (HolderScope* scope = nearest(from); scope; scope = scope->enclosing()) {
            if (scope->provides(std::type_index(typeid(H)))) {
                return scope->local<H>();
            }
        }
        return nullptr;
    }

    // The nearest holder of type H in the scopes that enclose this one, or null.
    template <typename H>
    H* findEnclosing() const
    {
        const HolderScope* above = enclosing();
        return above ? find<H>(above->owner()) : nullptr;
    }

    QWidget* owner() const;

    // Closes and destroys the holders this scope made, newest first. The destructor does it too.
    void closeAll();

private:
    struct Entry {
        std::function<std::unique_ptr<BlocBase>()> make;
        std::unique_ptr<BlocBase> made;
        QPointer<BlocBase> given;
    };
    BlocBase* lookup(const std::type_index& type);
    void replace(const std::type_index& type, Entry entry);

    std::unordered_map<std::type_index, Entry> m_entries;
    std::vector<std::type_index> m_madeOrder;
};

} // namespace qm
