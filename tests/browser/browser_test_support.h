// Shared pieces of the browser tests: the test groups, each with its own Qt Test object, run by
// one program that holds the one application object.
#pragma once

int RunCopyCheckTests(int argc, char** argv);
int RunCopyServerTests(int argc, char** argv);
int RunPageRenderTests(int argc, char** argv);
int RunCompanionRendererTests(int argc, char** argv);
