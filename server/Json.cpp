/*
 * Parses a request body with RapidJSON, then walks the finished tree for two things the parser
 * lets through: repeated names and deep nesting. A document is fit to use only once
 * parseStrictJson has returned true, since on false it may still hold a parsed value. jsonText
 * goes the other way, from value to text.
 */
#include "server/Json.h"

#include <set>
#include <string_view>

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace server {

namespace {
constexpr int kMaxDepth = 8;

// The root is at depth 0, so a value inside eight containers passes and one inside nine is
// refused. The same test bounds this recursion.
bool check(const rapidjson::Value& v, int depth, std::string& error) {
    if (depth > kMaxDepth) {
        error = "the JSON is nested too deeply";
        return false;
    }
    if (v.IsObject()) {
        std::set<std::string_view> names;
        for (const auto& m : v.GetObject()) {
            // The views point into the document's own strings, which outlive the set.
            if (!names.insert(std::string_view(m.name.GetString(), m.name.GetStringLength())).second) {
                error = "the name \"" + std::string(m.name.GetString(), m.name.GetStringLength()) +
                        "\" is given twice";
                return false;
            }
            if (!check(m.value, depth + 1, error)) return false;
        }
    } else if (v.IsArray()) {
        for (const auto& e : v.GetArray())
            if (!check(e, depth + 1, error)) return false;
    }
    return true;
}
} // namespace

bool parseStrictJson(const std::string& text, rapidjson::Document& doc, std::string& error) {
    // Iterative: a deep nesting costs no stack; the depth is checked after.
    constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
    doc.Parse<kFlags>(text.data(), text.size());
    if (doc.HasParseError()) {
        error = std::string("the body is not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
                " (at byte " + std::to_string(doc.GetErrorOffset()) + ")";
        return false;
    }
    return check(doc, 0, error);
}

std::string jsonText(const rapidjson::Value& v) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    v.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace server
