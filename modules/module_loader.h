// Loads the window program's optional parts, each a module in the program's
// private library folder, the first time they are used. The folder is found
// from the program's own place (the same relative path in the build tree as
// in an install), never from the working directory or the environment.
#pragma once

#include <string>

// The address of `symbol` in `module`, loading the module on the first call.
// A module stays loaded: threads it started may outlive their owner. Null,
// with the reason in `failure`, when the module cannot be loaded (missing, a
// library it needs missing, or of another version of the program).
void* moduleSymbol(const std::string& module, const char* symbol, std::string& failure);

// The same, as the function it is.
template <class Function>
Function* moduleFunction(const std::string& module, const char* symbol, std::string& failure) {
    return reinterpret_cast<Function*>(moduleSymbol(module, symbol, failure));
}
