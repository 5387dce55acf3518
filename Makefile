# The two set-up commands of the README. Each installs what is missing, configures and builds.
BUILD ?= build
JOBS ?= $(shell nproc)

PACKAGES := cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev \
  qt6-image-formats-plugins libmagick++-6.q16-dev libimagequant-dev \
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick \
  fonts-dejavu-core fonts-liberation2 libjpeg62-turbo-dev libpng-dev zlib1g-dev python3-minimal desktop-file-utils appstream

SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

# OpenRaster files are zip archives.
PACKAGES += libzip-dev
# The end-to-end tests pass images to and from another program through the clipboard.
PACKAGES += xclip

.PHONY: run test deps build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/tarnwick

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
