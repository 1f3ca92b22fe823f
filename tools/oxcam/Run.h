// What oxcam does with its command line: parse it and run the command. The
// process around it (standard output kept for the data, the last resort for
// an exception) is main()'s; the fuzz target runs this same function.
#pragma once

namespace oxcam {

// The exit status of the command that `argv` asks for (ExitCode).
int Run(int argc, char** argv);

}  // namespace oxcam
