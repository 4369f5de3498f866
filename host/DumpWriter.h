#pragma once
// The dump of a headless run: {"frame", "timeScale", "scene", "events", "game"}. Numbers are
// rounded to three decimals (whole numbers are written as integers) so that two runs with
// the same seed and input give byte-identical files.
#include <string>

#include <rapidjson/document.h>

namespace engine {
class Node;
}

namespace host {

// The running scene's node tree (null when there is none).
void dumpNode(const engine::Node* node, rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc);
// The whole dump as text.
std::string dumpText(unsigned long framesRun);
bool writeDump(const std::string& path, unsigned long framesRun, std::string& error);

} // namespace host
