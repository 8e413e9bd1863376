// FieldTable: the list of a row class's public fields (name, kind, member) in
// declaration order, which is also the column order of the table files. The
// table readers and writers walk it instead of run-time reflection.
// Not a general serializer: only the five stored kinds are readable.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// How a field is stored in a table file. Other: a field of any other type,
// which the files do not carry (it keeps its default).
enum class FieldKind { Int32, Float, Double, Bool, String, Other };

// "int", "float", "double", "bool", "string" (the comma-separated form's
// type names); "other" for Other.
std::string_view FieldKindName(FieldKind kind);

template <class T>
class FieldTable {
  public:
    using Member =
        std::variant<std::monostate, int32_t T::*, float T::*, double T::*, bool T::*, std::string T::*>;

    struct Field {
        // Stored kinds take their member; any other member type becomes Other.
        Field(std::string_view fieldName, int32_t T::*m)
            : name(fieldName), kind(FieldKind::Int32), member(m) {}
        Field(std::string_view fieldName, float T::*m) : name(fieldName), kind(FieldKind::Float), member(m) {}
        Field(std::string_view fieldName, double T::*m)
            : name(fieldName), kind(FieldKind::Double), member(m) {}
        Field(std::string_view fieldName, bool T::*m) : name(fieldName), kind(FieldKind::Bool), member(m) {}
        Field(std::string_view fieldName, std::string T::*m)
            : name(fieldName), kind(FieldKind::String), member(m) {}
        template <class U>
        Field(std::string_view fieldName, U T::*m) : name(fieldName), kind(FieldKind::Other) {
            T probe{};
            offset = OffsetOf(probe, probe.*m);
        }

        std::string_view name;
        FieldKind kind;
        Member member;               // std::monostate for Other
        std::ptrdiff_t offset = -1;  // byte offset in T, used to check declaration order

        // The field of `row`; V must be the member type of the field's kind.
        template <class V>
        V& Of(T& row) const {
            return row.*std::get<V T::*>(member);
        }
        template <class V>
        const V& Of(const T& row) const {
            return row.*std::get<V T::*>(member);
        }
    };

    // Throws std::logic_error when a name is empty or repeated, or when the
    // list is not in declaration order (the files would then disagree with
    // the class).
    FieldTable(std::initializer_list<Field> list) : fields(list) {
        T probe{};
        std::ptrdiff_t last = -1;
        for (size_t i = 0; i < fields.size(); ++i) {
            Field& f = fields[i];
            if (f.name.empty())
                throw std::logic_error("FieldTable: field " + std::to_string(i) + " has no name");
            for (size_t j = 0; j < i; ++j) {
                if (fields[j].name == f.name)
                    throw std::logic_error("FieldTable: field '" + std::string(f.name) + "' is listed twice");
            }
            std::visit(
                [&](auto m) {
                    if constexpr (!std::is_same_v<decltype(m), std::monostate>)
                        f.offset = OffsetOf(probe, probe.*m);
                },
                f.member);
            if (f.offset <= last) {
                throw std::logic_error("FieldTable: field '" + std::string(f.name) +
                                       "' is listed out of declaration order");
            }
            last = f.offset;
        }
    }

    std::span<const Field> All() const { return fields; }
    size_t Size() const { return fields.size(); }
    const Field* Find(std::string_view fieldName) const {
        for (const Field& f : fields)
            if (f.name == fieldName) return &f;
        return nullptr;
    }
    auto begin() const { return fields.begin(); }
    auto end() const { return fields.end(); }

  private:
    template <class U>
    static std::ptrdiff_t OffsetOf(const T& object, const U& member) {
        return reinterpret_cast<const char*>(std::addressof(member)) -
               reinterpret_cast<const char*>(std::addressof(object));
    }

    std::vector<Field> fields;
};

// A row class publishes `static const FieldTable<T>& Fields();` and can be
// made without arguments.
template <class T>
concept TableRow = std::default_initializable<T> && requires {
    { T::Fields() } -> std::same_as<const FieldTable<T>&>;
};
