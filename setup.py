"""Builds the native module korvane._korvane with the project's CMake build;
pyproject.toml holds the rest. KORVANE_CMAKE_BUILD_DIR names a build folder
to use (configured there when it is not yet); by default a fresh one under
setuptools' temporary folder."""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
        return re.search(r"project\(Korvane\s+VERSION\s+([0-9.]+)", cmake.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.environ.get("KORVANE_CMAKE_BUILD_DIR") or os.path.join(
            os.path.abspath(self.build_temp), "cmake")
        configure = ["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                     f"-DPython_EXECUTABLE={sys.executable}", "-DKORVANE_BUILD_UI=OFF",
                     "-DKORVANE_BUILD_TESTS=OFF", "-DKORVANE_BUILD_BENCH=OFF"]
        if shutil.which("ccache"):
            configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
        if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            subprocess.run(configure, check=True)
        jobs = str(min(os.cpu_count() or 1, 8))
        subprocess.run(["cmake", "--build", build, "--target", "_korvane", "-j", jobs], check=True)
        built = os.path.join(build, "python", "korvane")
        module = next(name for name in os.listdir(built)
                      if name.startswith("_korvane.") and name.endswith(".so"))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(built, module), target)


setup(version=project_version(),
      ext_modules=[Extension("korvane._korvane", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
