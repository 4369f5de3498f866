#pragma once
// Request bodies are JSON read strictly: valid UTF-8, one value and nothing after it but
// white space, no name twice in an object, nesting no deeper than a few levels.
#include <string>

#include <rapidjson/document.h>

namespace server {

// Parses text into doc; false with error saying what is wrong.
bool parseStrictJson(const std::string& text, rapidjson::Document& doc, std::string& error);

// A value as JSON text.
std::string jsonText(const rapidjson::Value& v);

} // namespace server
