// What the query engine asks of the code that knows a WMI class on this machine.
//
// A ClassProvider serves the instances of one class (several providers may serve the same class;
// their instances are listed one provider after the other, in registry order). An
// AssociationProvider serves the links of one association class, which ASSOCIATORS OF walks.
// Providers read the machine when asked (nothing is cached) and are used from any thread at the
// same time, so they hold no mutable state. A failure to read makes the whole query fail, as a
// failed WMI call does; a source that is simply absent (no battery, no ESRT) yields no instance.
//
// To add a class: write a provider in its own file in this folder and list it in
// linux_providers.cpp. Nothing else changes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/wmi/wmi_value.h"

namespace telvo::wmi {

struct PropertyDecl {
    std::string name;
    CimType type;
};

class ClassProvider {
  public:
    virtual ~ClassProvider() = default;

    virtual std::string_view class_name() const = 0;

    // Every property the class declares, with its type. Queries may select and test only these.
    virtual const std::vector<PropertyDecl>& properties() const = 0;

    // The property that identifies an instance in an object path (`Class.Key='value'`).
    virtual std::string_view key_property() const = 0;

    // The current instances. A row may leave out a declared property; it then reads as null.
    virtual Result<std::vector<Row>> instances() const = 0;
};

// One end of a link: an instance of `class_name` whose key property equals `key`.
struct ObjectRef {
    std::string class_name;
    std::string key;
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

// A link between two instances; ASSOCIATORS OF one end yields the other, whichever end it is.
struct Association {
    ObjectRef one;
    ObjectRef other;
};

class AssociationProvider {
  public:
    virtual ~AssociationProvider() = default;
    virtual std::string_view class_name() const = 0;
    virtual Result<std::vector<Association>> links() const = 0;
};

}  // namespace telvo::wmi
