#pragma once
// The shape file "paths.json": read once per process on the first request, then shapes are
// handed out by name, scaled from the file's 0..100 units to screen points.
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "game/gameplay/PathData.h"

namespace game {

class PathParser {
public:
    static std::shared_ptr<PathParser> getInstance();
    // Forgets the parsed file so the next request reads it again (tests).
    static void resetInstance();

    // Each point (x, y) becomes (x, y) × 0.01 × the visible height: the shape keeps its proportions.
    engine::Ref<PathData> pathData(const std::string& name);
    // Each point becomes (x × 0.01 × width, y × 0.01 × height): the shape fills the box.
    engine::Ref<PathData> pathData(const std::string& name, const engine::Size& size);

    // True once the file has been read and parsed.
    bool isLoaded() const { return loaded_; }
    int getLoadCount() const { return loads_; }

private:
    bool load();
    engine::Ref<PathData> read(const std::string& name, double sx, double sy);

    rapidjson::Document document_;
    std::string documentPath_; // where the shapes were read from
    bool loaded_ = false;
    int loads_ = 0;
};

} // namespace game
