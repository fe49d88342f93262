#pragma once

#include <functional>

// A window the program reaches by a global name (frmSettings, ...) but
// builds only when something first uses it, so the windows a user never
// opens cost no memory. The slots are open from the forms' creation to
// their destruction (FormSlots::Open / Close); outside that span a slot
// builds nothing and holds only what was placed into it, as tests do.
// GUI thread only.
namespace FormSlots {

// From now on a slot builds its window on first use.
void Open();
// Deletes the windows the slots built, newest first, and builds no more.
void Close();
bool IsOpen();

namespace detail {
// Records a built window's deleter for Close.
void Built(std::function<void()> destroy);
// Records what Close does to a slot once the windows are gone.
void AtClose(std::function<void()> forget);
} // namespace detail

} // namespace FormSlots

template <class T> class FormSlot
{
  public:
    using SetUp = std::function<void(T&)>;

    FormSlot() = default;
    FormSlot(const FormSlot&) = delete;
    FormSlot& operator=(const FormSlot&) = delete;

    // The window, built (and set up) on first use while the slots are open;
    // null when there is none and none may be built.
    T* get()
    {
        if (!form_ && FormSlots::IsOpen())
            build();
        return form_;
    }
    T* operator->() { return get(); }
    T& operator*() { return *get(); }
    // The window only if it was already built: for what a window that was
    // never shown has nothing to do with (saving its position, closing it).
    T* existing() const { return form_; }
    // A window is there or can be had.
    explicit operator bool() const { return form_ != nullptr || FormSlots::IsOpen(); }
    // The same window, also when named by one of its bases.
    template <class U> bool operator==(const U* form) const { return form_ == form; }

    // Places a window made elsewhere (its maker keeps it), or forgets it
    // (nullptr), as a window going away does.
    FormSlot& operator=(T* form)
    {
        form_ = form;
        return *this;
    }

    // What a built window gets before its first use, e.g. its handlers and
    // its place from the settings; cleared when the slots close.
    void OnBuilt(SetUp setUp)
    {
        setUp_ = std::move(setUp);
        FormSlots::detail::AtClose([this] { setUp_ = nullptr; });
    }

  private:
    void build()
    {
        form_ = new T();
        T* built = form_;
        FormSlots::detail::Built([this, built] {
            if (form_ == built)
                form_ = nullptr;
            delete built;
        });
        if (setUp_)
            setUp_(*built);
    }

    T* form_ = nullptr;
    SetUp setUp_;
};
