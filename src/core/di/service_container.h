#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace qm {

// A lookup of a type that was never registered, a second registration of one type, or a factory
// that needs its own type: each is a programming error.
class ServiceContainerError : public std::logic_error {
public:
    explicit ServiceContainerError(const QString& message) : std::logic_error(message.toStdString()) {}
};

// The few long-lived objects that several screens share, each created by its registered factory at
// the first lookup of its type and the same object from then on. A factory may look up other
// types, which are then created first. The container owns what it created and destroys it in the
// reverse order of creation, so an object goes before the objects it was built from.
//
// A factory that needs several objects looks them up in separate statements, so that they are
// created in a known order (the order of a call's arguments is unspecified).
//
// It lives in core so that every layer can look objects up; what is registered is decided by the
// application's composition root. UI thread only: a factory runs to completion inside the first
// lookup, so one type never gets two objects.
class ServiceContainer {
public:
    template <typename T>
    using Factory = std::function<std::unique_ptr<T>(ServiceContainer&)>;

    ServiceContainer() = default;
    ~ServiceContainer()
    {
        while (!m_created.empty()) {
            m_created.pop_back();
        }
    }
    ServiceContainer(const ServiceContainer&) = delete;
    ServiceContainer& operator=(const ServiceContainer&) = delete;

    template <typename T>
    void registerLazySingleton(Factory<T> factory)
    {
        const std::type_index type(typeid(T));
        if (m_entries.count(type) != 0) {
            throw ServiceContainerError(QStringLiteral("Already registered: ") + QString::fromUtf8(typeid(T).name()));
        }
        Entry entry;
        entry.factory = [factory = std::move(factory)](ServiceContainer& container) -> std::shared_ptr<void> {
            return std::shared_ptr<T>(factory(container));
        };
        m_entries.emplace(type, std::move(entry));
    }

    template <typename T>
    bool isRegistered() const
    {
        return m_entries.count(std::type_index(typeid(T))) != 0;
    }

    // Whether the object of a registered type exists yet.
    template <typename T>
    bool isCreated() const
    {
        const auto it = m_entries.find(std::type_index(typeid(T)));
        return it != m_entries.end() && it->second.object != nullptr;
    }

    template <typename T>
    T& get()
    {
        const auto it = m_entries.find(std::type_index(typeid(T)));
        if (it == m_entries.end()) {
            throw ServiceContainerError(QStringLiteral("Not registered: ") + QString::fromUtf8(typeid(T).name()));
        }
        Entry& entry = it->second;
        if (!entry.object) {
            if (entry.creating) {
                throw ServiceContainerError(QStringLiteral("Needs itself to be created: ") + QString::fromUtf8(typeid(T).name()));
            }
            entry.creating = true;
            std::shared_ptr<void> object;
            try {
                object = entry.factory(*this);
            } catch (...) {
                entry.creating = false;
                throw;
            }
            entry.creating = false;
            if (!object) {
                throw ServiceContainerError(QStringLiteral("Factory made nothing: ") + QString::fromUtf8(typeid(T).name()));
            }
            entry.object = object.get();
            m_created.push_back(std::move(object));
        }
        return *static_cast<T*>(entry.object);
    }

private:
    struct Entry {
        std::function<std::shared_ptr<void>(ServiceContainer&)> factory;
        void* object = nullptr;
        bool creating = false;
    };

    // Entries never move once made (node-based map), so a factory's lookups cannot invalidate them.
    std::unordered_map<std::type_index, Entry> m_entries;
    // Owners in order of creation; the last created is destroyed first.
    std::vector<std::shared_ptr<void>> m_created;
};

} // namespace qm
