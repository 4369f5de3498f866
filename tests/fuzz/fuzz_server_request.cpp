// What a client sends the games server: any body is read as a win or refused with a reason,
// never anything else (no exception, no crash); a win read has a size, and its script is
// read or refused as the verifier would, before any level is played. A name in any bytes is
// checked the same way: taken with a key, or refused with a reason.
#include <cstdint>
#include <string>
#include <vector>

#include "host/InputScript.h"
#include "host/LevelReplay.h"
#include "server/Api.h"
#include "server/Names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    server::VerifyJob job;
    std::string error;
    if (!server::parseWin(body, job, error)) {
        if (error.empty()) __builtin_trap();
    } else {
        host::LevelClaim claim{job.level, job.width, job.height, job.seed, {}};
        if (host::parseInputScript(job.script, "script", claim.events, error)) {
            const std::string problem = host::claimProblem(claim, host::ReplayBounds{});
            if (problem.empty() && (claim.events.empty() || claim.level < 0 || claim.level >= host::kLevelCount))
                __builtin_trap();
        } else if (error.rfind("script:", 0) != 0) {
            __builtin_trap();
        }
    }
    const server::NameCheck name = server::checkName(body);
    if (name.ok != name.error.empty() || (name.ok && (name.name.empty() || name.key.empty()))) __builtin_trap();
    return 0;
}
