#pragma once
// The low-level caller of the host: methods are looked up by name on the host's method
// table and a missing one does nothing. Every call is noted in the CallLog as service
// "host". Answers come back through the native* entry points on the main thread.
#include <functional>
#include <string>
#include <vector>

namespace game {

class NativeHelper {
public:
    using TextCallback = std::function<void(const std::string&)>;
    using TextCallback2 = std::function<void(const std::string&, const std::string&)>;
    using ShareCallback = std::function<void()>;
    using VoidMethod = std::function<void(const std::vector<std::string>&)>;
    using BoolMethod = std::function<bool()>;

    static void callFunc(const std::string& name);
    static void callFuncStr(const std::string& name, const std::string& a);
    static void callFuncStr(const std::string& name, const std::string& a, const std::string& b);
    static void callFuncStr(const std::string& name, const std::string& a, const std::string& b,
                            const std::string& c);
    // False when the host has no such method.
    static bool getBoolFromFunc(const std::string& name);
    static void callFuncWithCallback(const std::string& name, TextCallback cb);
    static void callFuncStrWithCallback2(const std::string& name, const std::string& a, const std::string& b,
                                         TextCallback2 cb);
    static void callFuncShareCallback(const std::string& name, ShareCallback cb);
    static void setShareCallback(ShareCallback cb);

    // The host's answers; each calls the stored callback of its kind, if any.
    static void nativeReturnName(const std::string& text);
    static void nativeReturnName2(const std::string& text1, const std::string& text2);
    static void onShareDidFinish();

    // The host's method table (the desktop host fills it; tests may replace entries).
    static void setHostMethod(const std::string& name, VoidMethod method);
    static void setHostBoolMethod(const std::string& name, BoolMethod method);
    static void clearHostMethods();

private:
    static void callVoid(const std::string& name, const std::vector<std::string>& args);
};

} // namespace game
