#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// A failure that ends the handler at hand; its message is what the user sees.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message)
        : std::runtime_error(message) {}
};

// Input/output failures (files that cannot be created, read or written).
class IoFailure : public Failure {
public:
    using Failure::Failure;
};

// Integer division by zero.
class DivByZeroFailure : public Failure {
public:
    using Failure::Failure;
};

// A text that is not an integer: "'%s' is not a valid integer value".
class ConvertFailure : public Failure {
public:
    explicit ConvertFailure(const std::string& text)
        : Failure("'" + text + "' is not a valid integer value") {}
};

} // namespace velmora
