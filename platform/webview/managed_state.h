// The one value an application manages for its commands (its state), held by type.
//
// The application puts one object in at build time; each command reaches it through
// `Invocation::state<T>()`. The object lives as long as the longest holder of a ManagedState
// copy, so a command that hands work to another thread keeps it alive by copying the handle.
//
// Thread safety: a ManagedState is immutable once built; what the held object guards is its own
// business.
#pragma once

#include <memory>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace telvo::webview {

class ManagedState {
  public:
    ManagedState() = default;

    template <typename T>
    static ManagedState hold(std::shared_ptr<T> value) {
        ManagedState s;
        s.type_ = std::type_index(typeid(T));
        s.value_ = std::move(value);
        return s;
    }

    bool empty() const { return value_ == nullptr; }

    // The held object when it is a T, else nullptr.
    template <typename T>
    T* get_if() const {
        if (!value_ || type_ != std::type_index(typeid(T))) return nullptr;
        return static_cast<T*>(value_.get());
    }

    // The held object; asking for a type that was never managed is a programming error and
    // throws std::logic_error.
    template <typename T>
    T& get() const {
        if (T* v = get_if<T>()) return *v;
        throw std::logic_error(std::string("no managed state of type ") + typeid(T).name());
    }

  private:
    std::type_index type_ = std::type_index(typeid(void));
    std::shared_ptr<void> value_;
};

}  // namespace telvo::webview
