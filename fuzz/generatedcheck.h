#pragma once

#include <QString>

class ProjectConfig;

// What is wrong with a generated CMakeLists.txt for this project, or nothing:
// the section titles in order, and, read as CMake reads it, exactly the
// commands that the sections stand for with every value as its argument.
QString generatedTextProblem(const QString &text, const ProjectConfig &config);
