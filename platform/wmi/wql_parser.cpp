/*
 * Parses the WQL subset into a SelectQuery or an AssociatorsQuery by recursive descent, moving one
 * cursor through the caller's text. Each matching helper skips leading whitespace itself, so the
 * grammar functions call them back to back. Keywords are matched as whole identifiers, so OR never
 * matches the start of ORDER. A failure at any depth throws ParseFailure, and parse_wql turns it
 * into an error. Condition trees are limited both in nesting, counted per grammar level, and in
 * total node count.
 */
#include "platform/wmi/wql_parser.h"

#include <charconv>
#include <utility>

#include "platform/wmi/wmi_value.h"

namespace telvo::wmi {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_ident_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_ident_start(c) || is_digit(c); }

// Thrown only inside this file and turned into an Error at the entry point; the parser is a
// deep recursive descent, and unwinding is the plainest way out of it.
struct ParseFailure {
    std::string why;
};

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // A leading ASSOCIATORS selects that grammar; anything else must be a SELECT, so "DELETE FROM
    // X" fails at expect_keyword.
    WqlQuery parse() {
        skip_space();
        WqlQuery query = peek_keyword("ASSOCIATORS") ? WqlQuery(associators()) : WqlQuery(select());
        skip_space();
        // Without this check a valid prefix would be accepted; "Select a From X trailing", for
        // example, stops after the class name.
        if (pos_ != text_.size()) fail("unexpected text after the query");
        return query;
    }

  private:
    [[noreturn]] void fail(std::string why) { throw ParseFailure{std::move(why)}; }

    void skip_space() {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    }

    bool at_end() const { return pos_ >= text_.size(); }
    char current() const { return at_end() ? '\0' : text_[pos_]; }

    // The identifier starting at the cursor, without consuming it.
    std::string_view peek_identifier() {
        skip_space();
        std::size_t end = pos_;
        if (end < text_.size() && is_ident_start(text_[end])) {
            while (end < text_.size() && is_ident_char(text_[end])) ++end;
        }
        return text_.substr(pos_, end - pos_);
    }

    bool peek_keyword(std::string_view word) { return iequals(peek_identifier(), word); }

    bool accept_keyword(std::string_view word) {
        std::string_view ident = peek_identifier();
        if (!iequals(ident, word)) return false;
        pos_ += ident.size();
        return true;
    }

    void expect_keyword(std::string_view word) {
        if (!accept_keyword(word)) fail("expected " + std::string(word));
    }

    std::string identifier(const char* what) {
        std::string_view ident = peek_identifier();
        if (ident.empty()) fail(std::string("expected ") + what);
        pos_ += ident.size();
        return std::string(ident);
    }

    // Matches punctuation literally and case-sensitively; substr clamps at the end of the text, so
    // a short tail simply fails to compare.
    bool accept(std::string_view symbol) {
        skip_space();
        if (text_.substr(pos_, symbol.size()) != symbol) return false;
        pos_ += symbol.size();
        return true;
    }

    void expect(std::string_view symbol) {
        if (!accept(symbol)) fail("expected '" + std::string(symbol) + "'");
    }

    SelectQuery select() {
        SelectQuery query;
        expect_keyword("SELECT");
        // A comma always demands another name, so in "Select a, From X" the word From is taken as
        // a property and the FROM check then fails on X.
        if (!accept("*")) {
            do {
                query.properties.push_back(identifier("a property name"));
            } while (accept(","));
        }
        expect_keyword("FROM");
        query.class_name = identifier("a class name");
        if (accept_keyword("WHERE")) query.where = condition(0);
        return query;
    }

    // nodes_ counts every node this parser builds, comparisons included, across the whole WHERE
    // clause.
    ConditionPtr make(auto node) {
        // Evaluation and destruction recurse along the tree, so its size is bounded too.
        if (++nodes_ > kMaxWqlConditions) fail("condition too long");
        auto c = std::make_unique<Condition>();
        c->node = std::move(node);
        return c;
    }

    void check_depth(int depth) {
        if (depth > kMaxWqlNesting) fail("condition nested too deeply");
    }

    // Depth grows by one per grammar level, so each parenthesis costs three levels: condition d,
    // conjunction d+1, factor d+2, then condition d+3 inside it.
    ConditionPtr condition(int depth) {
        check_depth(depth);
        ConditionPtr left = conjunction(depth + 1);
        while (accept_keyword("OR")) left = make(OrOf{std::move(left), conjunction(depth + 1)});
        return left;
    }

    ConditionPtr conjunction(int depth) {
        ConditionPtr left = factor(depth + 1);
        while (accept_keyword("AND")) left = make(AndOf{std::move(left), factor(depth + 1)});
        return left;
    }

    ConditionPtr factor(int depth) {
        check_depth(depth);
        // Each NOT recurses into factor one level deeper, so a long run of NOTs hits check_depth
        // before it can exhaust the stack.
        if (accept_keyword("NOT")) return make(NotOf{factor(depth + 1)});
        if (accept("(")) {
            ConditionPtr inner = condition(depth + 1);
            expect(")");
            return inner;
        }
        return comparison();
    }

    ConditionPtr comparison() {
        Comparison cmp;
        cmp.property = identifier("a property name");
        if (accept_keyword("IS")) {
            // NOT is optional here; a missing NULL after IS fails in expect_keyword.
            cmp.op = accept_keyword("NOT") ? CompareOp::IsNotNull : CompareOp::IsNull;
            expect_keyword("NULL");
            return make(std::move(cmp));
        }
        if (accept("=")) {
            cmp.op = CompareOp::Equal;
        } else if (accept("<>") || accept("!=")) {
            cmp.op = CompareOp::NotEqual;
        } else {
            fail("expected a comparison operator");
        }
        cmp.literal = literal();
        return make(std::move(cmp));
    }

    Literal literal() {
        skip_space();
        const char c = current();
        if (c == '\'' || c == '"') return quoted_with_escapes(c);
        // A sign or a digit commits to an integer; anything else must be the keyword TRUE or
        // FALSE.
        if (is_digit(c) || c == '-' || c == '+') return integer();
        if (accept_keyword("TRUE")) return true;
        if (accept_keyword("FALSE")) return false;
        fail("expected a literal");
    }

    // A WHERE string: the quote character ends it; a backslash takes the next character as is.
    std::string quoted_with_escapes(char quote) {
        ++pos_;
        std::string out;
        while (!at_end()) {
            char c = text_[pos_++];
            if (c == quote) return out;
            if (c == '\\') {
                // A backslash as the last character leaves the loop, and the text is reported as
                // an unterminated string.
                if (at_end()) break;
                c = text_[pos_++];
            }
            out.push_back(c);
        }
        fail("unterminated string");
    }

    std::int64_t integer() {
        std::size_t start = pos_;
        if (current() == '-' || current() == '+') ++pos_;
        while (is_digit(current())) ++pos_;
        std::string_view digits = text_.substr(start, pos_ - start);
        // from_chars rejects a leading '+', so it is dropped here; "+" on its own then leaves
        // nothing and fails as a bad number.
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Values outside int64, such as 99999999999999999999, give result_out_of_range and fail.
        if (ec != std::errc() || end != digits.data() + digits.size()) fail("bad number");
        return value;
    }

    AssociatorsQuery associators() {
        AssociatorsQuery query;
        expect_keyword("ASSOCIATORS");
        expect_keyword("OF");
        expect("{");
        query.source_class = identifier("a class name");
        expect(".");
        query.source_key_property = identifier("a key property");
        expect("=");
        skip_space();
        const char quote = current();
        if (quote != '\'' && quote != '"') fail("expected a quoted key value");
        // Object paths are taken verbatim between the quotes: device paths such as
        // \\.\PhysicalDrive0 and PnP device identifiers are sent without escaping.
        const std::size_t start = ++pos_;
        // No escapes apply, so the value can never contain its own quote character; the first
        // matching quote ends it.
        const std::size_t end = text_.find(quote, start);
        if (end == std::string_view::npos) fail("unterminated key value");
        query.source_key_value = std::string(text_.substr(start, end - start));
        pos_ = end + 1;
        expect("}");
        if (!accept_keyword("WHERE")) return query;
        bool any = false;
        // AssocClass and ResultClass may come in either order; when one is repeated, the last
        // value wins.
        while (true) {
            if (accept_keyword("AssocClass")) {
                expect("=");
                query.assoc_class = identifier("a class name");
            } else if (accept_keyword("ResultClass")) {
                expect("=");
                query.result_class = identifier("a class name");
            } else {
                break;
            }
            any = true;
        }
        // A WHERE with neither clause is rejected rather than treated as absent.
        if (!any) fail("expected AssocClass or ResultClass");
        return query;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    // Starts at zero for each Parser, and parse_wql builds a new Parser for each text.
    int nodes_ = 0;
};

}  // namespace

Result<WqlQuery> parse_wql(std::string_view text) {
    try {
        return Parser(text).parse();
    } catch (const ParseFailure& failure) {
        // Every rejected text reports through this one prefix, whatever depth the failure came
        // from.
        return Error{"Invalid query: " + failure.why};
    }
}

}  // namespace telvo::wmi
