/*
 * Evaluates parsed WQL against a provider set. run parses the text and visits the query with an
 * Evaluation, which answers SELECT and ASSOCIATORS OF. A class may be served by several providers
 * with the same name: their declarations merge into one schema and their instances concatenate in
 * provider order. Class names, property names, keys and string values all compare through iequals.
 * Every query calls instances() again, so each result reflects the data at query time.
 */
#include "platform/wmi/query_engine.h"

#include <utility>

#include "platform/wmi/wql_parser.h"

namespace telvo::wmi {

namespace {

// The declared properties of a class, over all of its providers.
std::vector<PropertyDecl> schema_of(const std::vector<const ClassProvider*>& providers) {
    // The first declaration wins: a property declared by two providers keeps the entry the earlier
    // provider gives.
    std::vector<PropertyDecl> schema;
    for (const ClassProvider* p : providers) {
        for (const PropertyDecl& decl : p->properties()) {
            bool known = false;
            for (const PropertyDecl& have : schema) known = known || iequals(have.name, decl.name);
            if (!known) schema.push_back(decl);
        }
    }
    return schema;
}

const PropertyDecl* find_decl(const std::vector<PropertyDecl>& schema, std::string_view name) {
    for (const PropertyDecl& decl : schema) {
        if (iequals(decl.name, name)) return &decl;
    }
    return nullptr;
}

// Every property named in the condition is checked before any instance is read, so a misspelt
// property fails the query even for a class with no instances.
Status check_properties(const Condition& c, const std::vector<PropertyDecl>& schema) {
    if (const auto* cmp = std::get_if<Comparison>(&c.node)) {
        if (find_decl(schema, cmp->property) == nullptr) {
            return Error{"Invalid query: no property " + cmp->property};
        }
        return Status::success();
    }
    if (const auto* n = std::get_if<NotOf>(&c.node)) return check_properties(*n->inner, schema);
    const Condition* left = nullptr;
    const Condition* right = nullptr;
    if (const auto* a = std::get_if<AndOf>(&c.node)) {
        left = a->left.get();
        right = a->right.get();
    } else {
        // Any node that is not a Comparison, NotOf or AndOf must be an OrOf; std::get throws
        // bad_variant_access for any other kind.
        const auto& o = std::get<OrOf>(c.node);
        left = o.left.get();
        right = o.right.get();
    }
    Status s = check_properties(*left, schema);
    if (!s) return s;
    return check_properties(*right, schema);
}

// nullopt when the two cannot be compared (null, or kinds WMI would not convert).
std::optional<bool> equal(const Value& value, const Literal& literal) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        // Strings compare through iequals, so 'firmware' equals 'Firmware'. A string never equals
        // a number literal.
        if (const auto* l = std::get_if<std::string>(&literal)) return iequals(*s, *l);
        return std::nullopt;
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        if (const auto* l = std::get_if<bool>(&literal)) return *b == *l;
        // A boolean takes a number literal as zero or non-zero: NetEnabled = 1 and NetEnabled = 5
        // are true for an enabled adapter, NetEnabled = 0 for a disabled one.
        if (const auto* l = std::get_if<std::int64_t>(&literal)) return *b == (*l != 0);
        return std::nullopt;
    }
    std::int64_t number = 0;
    // Only uint16 and uint32 values compare as numbers. They are widened to int64 to meet the
    // literal, and any other kind of value gives nullopt.
    if (const auto* u = std::get_if<std::uint16_t>(&value)) {
        number = *u;
    } else if (const auto* u32 = std::get_if<std::uint32_t>(&value)) {
        number = *u32;
    } else {
        return std::nullopt;
    }
    if (const auto* l = std::get_if<std::int64_t>(&literal)) return number == *l;
    return std::nullopt;
}

bool matches(const Condition& c, const Row& row) {
    if (const auto* cmp = std::get_if<Comparison>(&c.node)) {
        const Value* v = row.find(cmp->property);
        // An absent property and a null value count the same.
        const bool null = v == nullptr || is_null(*v);
        switch (cmp->op) {
            case CompareOp::IsNull:
                return null;
            case CompareOp::IsNotNull:
                return !null;
            case CompareOp::Equal:
            case CompareOp::NotEqual: {
                // With a null or incomparable operand, both = and <> are false. So Where X <> 'a'
                // drops rows whose X is null.
                if (null) return false;
                std::optional<bool> eq = equal(*v, cmp->literal);
                if (!eq) return false;
                return cmp->op == CompareOp::Equal ? *eq : !*eq;
            }
        }
        // Reached only for an op outside the four handled cases.
        return false;
    }
    if (const auto* a = std::get_if<AndOf>(&c.node)) {
        return matches(*a->left, row) && matches(*a->right, row);
    }
    if (const auto* o = std::get_if<OrOf>(&c.node)) {
        return matches(*o->left, row) || matches(*o->right, row);
    }
    // NOT inverts the two-valued result, so NOT (X = 'a') is true for rows whose X is null, unlike
    // X <> 'a'.
    return !matches(*std::get<NotOf>(c.node).inner, row);
}

// The row as the query shows it: the chosen properties in order, absent ones as null.
Row project(const Row& instance, const std::vector<std::string>& names) {
    Row out;
    for (const std::string& name : names) {
        const Value* v = instance.find(name);
        out.set(name, v != nullptr ? *v : Value{});
    }
    return out;
}

class Evaluation {
  public:
    explicit Evaluation(const ProviderSet& set) : set_(set) {}

    Result<std::vector<Row>> operator()(const SelectQuery& q) const {
        auto providers = providers_of(q.class_name);
        // A class with no provider is an error. A known class with no instances gives zero rows
        // instead.
        if (providers.empty()) return Error{"Invalid class: " + q.class_name};
        const std::vector<PropertyDecl> schema = schema_of(providers);
        std::vector<std::string> columns;
        for (const std::string& name : q.properties) {
            const PropertyDecl* decl = find_decl(schema, name);
            if (decl == nullptr) return Error{"Invalid query: no property " + name};
            // Columns take the declared spelling, so "Select deviceid" returns a column named
            // DeviceID.
            columns.push_back(decl->name);
        }
        // An empty property list selects every schema property, in schema order.
        if (q.properties.empty()) {
            for (const PropertyDecl& decl : schema) columns.push_back(decl.name);
        }
        if (q.where) {
            Status s = check_properties(*q.where, schema);
            if (!s) return s.error();
        }
        // Instances are read only after every check has passed, and any provider's error aborts
        // the whole query.
        auto all = instances_of(providers);
        if (!all) return all.error();
        std::vector<Row> rows;
        for (const Row& instance : *all) {
            if (q.where && !matches(*q.where, instance)) continue;
            rows.push_back(project(instance, columns));
        }
        return rows;
    }

    Result<std::vector<Row>> operator()(const AssociatorsQuery& q) const {
        auto source_providers = providers_of(q.source_class);
        if (source_providers.empty()) return Error{"Invalid class: " + q.source_class};
        // The key checked here is that of the class's first provider, while find_instance matches
        // each provider by its own key property.
        if (!iequals(source_providers.front()->key_property(), q.source_key_property)) {
            return Error{"Invalid query: " + q.source_key_property + " is not the key of " +
                         q.source_class};
        }
        auto source = find_instance(source_providers, q.source_key_value);
        if (!source) return source.error();
        // The source instance must exist: a key that matches nothing is an error, not an empty
        // result.
        if (!*source) return Error{"Not found: " + q.source_class + " " + q.source_key_value};

        const ObjectRef from{std::string(source_providers.front()->class_name()),
                             q.source_key_value};
        std::vector<Row> rows;
        for (const auto& assoc : set_.associations) {
            if (q.assoc_class && !iequals(assoc->class_name(), *q.assoc_class)) continue;
            auto links = assoc->links();
            if (!links) return links.error();
            for (const Association& link : *links) {
                const ObjectRef* target = nullptr;
                // A link is followed from either end. When both ends equal the source, the second
                // test wins and the target is link.one.
                if (same_object(link.one, from)) target = &link.other;
                if (same_object(link.other, from)) target = &link.one;
                if (target == nullptr) continue;
                if (q.result_class && !iequals(target->class_name, *q.result_class)) continue;
                // For a class with no provider this list is empty, find_instance finds nothing,
                // and the link is skipped.
                auto target_providers = providers_of(target->class_name);
                auto found = find_instance(target_providers, target->key);
                if (!found) return found.error();
                if (!*found) continue;  // a link to an instance that is gone
                // Each result carries every property of the target's schema. Rows are not
                // deduplicated, so two links to the same target give two rows.
                rows.push_back(project(**found, names_of(schema_of(target_providers))));
            }
        }
        return rows;
    }

  private:
    static bool same_object(const ObjectRef& a, const ObjectRef& b) {
        return iequals(a.class_name, b.class_name) && iequals(a.key, b.key);
    }

    static std::vector<std::string> names_of(const std::vector<PropertyDecl>& schema) {
        std::vector<std::string> names;
        for (const PropertyDecl& decl : schema) names.push_back(decl.name);
        return names;
    }

    std::vector<const ClassProvider*> providers_of(std::string_view class_name) const {
        std::vector<const ClassProvider*> out;
        for (const auto& p : set_.classes) {
            if (iequals(p->class_name(), class_name)) out.push_back(p.get());
        }
        return out;
    }

    // Concatenates in provider order. The first failing provider's error is returned, and rows
    // already gathered are dropped.
    static Result<std::vector<Row>> instances_of(const std::vector<const ClassProvider*>& ps) {
        std::vector<Row> all;
        for (const ClassProvider* p : ps) {
            auto rows = p->instances();
            if (!rows) return rows.error();
            for (Row& row : *rows) all.push_back(std::move(row));
        }
        return all;
    }

    // A linear search that calls instances() on each provider until a key matches, and the first
    // match wins. A row whose key property is not a string never matches.
    static Result<std::optional<Row>> find_instance(const std::vector<const ClassProvider*>& ps,
                                                    std::string_view key) {
        for (const ClassProvider* p : ps) {
            auto rows = p->instances();
            if (!rows) return rows.error();
            for (Row& row : *rows) {
                auto value = row.get_string(p->key_property());
                if (value && iequals(*value, key)) return std::optional<Row>(std::move(row));
            }
        }
        return std::optional<Row>();
    }

    // Held by reference, so an Evaluation must not outlive the ProviderSet; run builds a new one
    // for each call.
    const ProviderSet& set_;
};

}  // namespace

Result<std::vector<Row>> QueryEngine::run(std::string_view wql) const {
    auto query = parse_wql(wql);
    if (!query) return query.error();
    // Parse errors return before any provider is touched. std::visit picks the SelectQuery or
    // AssociatorsQuery overload.
    return std::visit(Evaluation(providers_), *query);
}

}  // namespace telvo::wmi
