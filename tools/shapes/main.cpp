// shapetool OUT.json OUT-SHEET.svg SOURCE.shape...
// Samples every shape source into the shape file the game reads and draws the contact sheet.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "tools/shapes/ContactSheet.h"
#include "tools/shapes/ShapeSource.h"

namespace {

// The text goes into a neighbouring .tmp file and gets its final name only by the rename, so when
// the .tmp file cannot be opened the old file stays as it was.
bool writeFile(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    {
        // The inner block ends the stream's life before the rename, so the text is flushed and the
        // file closed by then.
        std::ofstream out(tmp, std::ios::binary);
        out << text;
        if (!out) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::string shapeFile(const std::vector<shapes::Shape>& all) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    // Digits past the third are cut off, not rounded: 2.7189 is written as 2.718.
    w.SetMaxDecimalPlaces(3);
    w.StartObject();
    for (const auto& s : all) {
        w.Key(s.name.c_str(), static_cast<rapidjson::SizeType>(s.name.size()));
        w.StartObject();
        w.Key("points");
        w.StartArray();
        for (const auto& p : s.points) {
            w.StartArray();
            w.Double(p.x);
            w.Double(p.y);
            w.EndArray();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndObject();
    return std::string(buf.GetString(), buf.GetSize()) + "\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: shapetool OUT.json OUT-SHEET.svg SOURCE.shape...\n");
        return 2;
    }
    std::vector<shapes::Shape> all;
    try {
        for (int i = 3; i < argc; ++i) all.push_back(shapes::readShape(argv[i]));
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "shapetool: %s\n", e.what());
        return 1;
    }
    // Makes both outputs independent of the argument order and puts equal names side by side,
    // which the duplicate check below relies on.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (size_t i = 1; i < all.size(); ++i) {
        if (all[i].name == all[i - 1].name) {
            std::fprintf(stderr, "shapetool: two sources for shape %s\n", all[i].name.c_str());
            return 1;
        }
    }
    // Only a warning: such a shape is still passed on to both outputs.
    for (const auto& s : all)
        if (s.points.size() < 2)
            std::fprintf(stderr, "shapetool: warning: %s has %zu points\n", s.name.c_str(), s.points.size());
    // The || stops at the first failure, so the sheet is not attempted when the JSON fails; the
    // message names both paths because the test does not tell which it was.
    if (!writeFile(argv[1], shapeFile(all)) || !writeFile(argv[2], shapes::contactSheetSvg(all))) {
        std::fprintf(stderr, "shapetool: cannot write %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
