# The two commands of the README:
#   make run [ARGS="..."]   build and start rekovo (with a display) or rekovo-cli on the
#                           sample image when ARGS is empty; rekovo-cli ARGS otherwise
#   make test               build and run every test
BUILD ?= build
JOBS ?= $(shell nproc)
PACKAGES := cmake make g++ pkg-config libgtest-dev libgmock-dev zlib1g-dev xz-utils libblkid-dev \
            libminizip-dev libsystemd-dev unzip python3 fusefat ntfs-3g qt6-base-dev qt6-svg-dev libxcb1-dev xvfb xauth \
            desktop-file-utils appstream dbus-daemon python3-dbus fdisk e2fsprogs xdotool imagemagick libburn-dev libisofs-dev xorriso \
            dosfstools mtools ghostscript zip exfatprogs exfat-fuse

.PHONY: deps build test run cli-demo clean

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	  else \
	    echo "Missing packages. Install them with:"; \
	    echo "  sudo apt-get install -y$$missing"; \
	    exit 1; \
	  fi; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREKOVO_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

SAMPLE := $(BUILD)/sample.img

$(SAMPLE): tests/fixtures/sample.img.xz
	xz -dc $< > $@

# With no ARGS and a display: the windows, with the sample listed among the
# drives; with no ARGS and no display: the command-line demo below.
run: build $(SAMPLE)
ifeq ($(strip $(ARGS)),)
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "Starting rekovo with the sample volume $(SAMPLE) listed among the drives"; \
	  $(BUILD)/rekovo $(SAMPLE); \
	else \
	  $(MAKE) --no-print-directory cli-demo; \
	fi
else
	$(BUILD)/rekovo-cli $(ARGS)
endif

# Scan the bundled sample volume, list what it holds and recover its deleted
# items into ./recovered-sample/.
cli-demo: build $(SAMPLE)
	@echo
	@echo "== The sample volume $(SAMPLE): a small FAT32 image from which files were deleted."
	@echo "== Every item found on it, existing and deleted (size in bytes, dates, path):"
	@$(BUILD)/rekovo-cli scan $(SAMPLE)
	@echo
	@echo "== Saving the deleted items into $(CURDIR)/recovered-sample/:"
	@rm -rf recovered-sample
	@$(BUILD)/rekovo-cli recover $(SAMPLE) --deleted --to recovered-sample
	@echo
	@echo "== The deleted items of the sample are now in $(CURDIR)/recovered-sample/:"
	@cd recovered-sample && find . -type f | sed 's|^\./|   |' | sort
	@echo "== Try it on your own drive: $(BUILD)/rekovo-cli --help"

clean:
	rm -rf $(BUILD)
