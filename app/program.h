// The program proper: start-up and the attract cycle. Ends only by endProgram
// or a run-time error.
#pragma once

[[noreturn]] void runProgram();
