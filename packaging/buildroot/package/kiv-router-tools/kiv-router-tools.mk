################################################################################
#
# kiv-router-tools
#
################################################################################

KIV_ROUTER_TOOLS_VERSION = 1.0
# The source tree this external tree lives in.
KIV_ROUTER_TOOLS_SITE = $(BR2_EXTERNAL_KIV_PATH)/../..
KIV_ROUTER_TOOLS_SITE_METHOD = local
# Add the platform package that puts libnvram and libshared in staging.
KIV_ROUTER_TOOLS_DEPENDENCIES = libtomcrypt

KIV_ROUTER_TOOLS_IMAGE_KEY_PHRASE_HEX = \
	$(call qstrip,$(BR2_PACKAGE_KIV_ROUTER_TOOLS_IMAGE_KEY_PHRASE_HEX))

# Buildroot's LibTomCrypt is a static library only: link it in.
KIV_ROUTER_TOOLS_CONF_OPTS = \
	-DKIV_BUILD_SIM=OFF \
	-DKIV_TOMCRYPT_STATIC=ON \
	-DKIV_PLATFORM_LIBDIR=$(STAGING_DIR)/usr/lib \
	-DIMAGE_KEY_PHRASE_HEX=$(KIV_ROUTER_TOOLS_IMAGE_KEY_PHRASE_HEX)

# A shipped image must never take images made with the development phrase.
define KIV_ROUTER_TOOLS_CHECK_KEY_PHRASE
	@[ -n "$(KIV_ROUTER_TOOLS_IMAGE_KEY_PHRASE_HEX)" ] || \
		{ echo "kiv-router-tools: set BR2_PACKAGE_KIV_ROUTER_TOOLS_IMAGE_KEY_PHRASE_HEX" >&2; exit 1; }
endef
KIV_ROUTER_TOOLS_PRE_CONFIGURE_HOOKS += KIV_ROUTER_TOOLS_CHECK_KEY_PHRASE

$(eval $(cmake-package))
