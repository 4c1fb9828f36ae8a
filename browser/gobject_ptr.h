#pragma once

// Small owners for GLib's C objects, so that no ref, string or error leaks on
// an early return. Only browser/ and its tests use them: nothing of GLib's C
// leaves browser/.

#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

namespace vesko {

// Holds one strong reference to a GObject.
template <class T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns (a *_new() result, say).
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    // Adds a reference of its own; a floating reference is sunk.
    static GObjectPtr retain(T* object)
    {
        if (object)
            g_object_ref_sink(object);
        return GObjectPtr(object);
    }

    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    ~GObjectPtr() { reset(); }

    void reset()
    {
        if (m_object)
            g_object_unref(std::exchange(m_object, nullptr));
    }
    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    explicit GObjectPtr(T* object) : m_object(object) {}
    T* m_object = nullptr;
};

// Frees with the C library's own function.
template <auto free_function>
struct CFree {
    template <class T>
    void operator()(T* p) const
    {
        free_function(p);
    }
};

using GFreeDeleter = CFree<g_free>;
using GErrorDeleter = CFree<g_error_free>;
// A g_free'd string.
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GVariantPtr = std::unique_ptr<GVariant, CFree<g_variant_unref>>;
// A list whose elements someone else owns.
using GListPtr = std::unique_ptr<GList, CFree<g_list_free>>;
using GUriPtr = std::unique_ptr<GUri, CFree<g_uri_unref>>;

// Receives what a C call hands over through an out parameter and frees it
// with the holder:
//     GErrorOut error;
//     if (!g_file_set_contents(path, data, length, error.out())) report(error.get());
template <class T, class Deleter>
class OutPtr {
public:
    OutPtr() = default;
    OutPtr(const OutPtr&) = delete;
    OutPtr& operator=(const OutPtr&) = delete;
    ~OutPtr() { reset(); }

    T** out()
    {
        reset();
        return &m_object;
    }
    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    void reset()
    {
        if (m_object)
            Deleter()(std::exchange(m_object, nullptr));
    }
    T* m_object = nullptr;
};
using GErrorOut = OutPtr<GError, GErrorDeleter>;
using GCharOut = OutPtr<char, GFreeDeleter>;

// A C string that may be null, as std::string.
inline std::string to_string(const char* s) { return s ? std::string(s) : std::string(); }

} // namespace vesko
