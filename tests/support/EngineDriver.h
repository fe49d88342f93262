#pragma once

#include "engine/queues/Callback.h"
#include "engine/queues/Command.h"

#include <string>

// The line protocol of the engine test driver (vorn-engine-driver) and of
// the in-process tests that speak it: one command per input line, one
// callback per output line.
//
// Input: a command kind's name (Command::Kinds) and the arguments of its
// ControlQueue operation in order, separated by single spaces, each
// percent-encoded; "-" stands for an empty text and "%2D" for a dash. Three
// more: RESTART, QUIT and "WAIT ms".
//
// Output: the callback kind's name, then "field=value" for every field of
// the kind (Callback::FieldsOf), values percent-encoded.
namespace EngineDriver {

// Every byte outside '!'..'~', and '%' and '=', as "%XX".
std::string Encode(const std::string& text);
// One argument: "-" is empty, "%XX" a byte; false on a bad escape.
bool DecodeArgument(const std::string& arg, std::string& out);

struct Action
{
    enum Kind
    {
        COMMAND,
        RESTART,
        QUIT,
        WAIT
    } kind = COMMAND;
    Command command; // COMMAND: type and the fields of its kind
    int waitMs = 0;  // WAIT
};

// False with a reason when the line cannot be read.
bool Parse(const std::string& line, Action& out, std::string& reason);

// Pushes the command through its ControlQueue operation.
void Queue(const Command& command);

// "REG_STATE accountId=0 regState=2 regText=..."
std::string Format(const Callback& cb);

} // namespace EngineDriver
