/*
 * Checks the camera's default fields, the projection and model-view matrices it derives from them,
 * and the size and sharing rules of the images. The matrix tests set fields, call update() and
 * only then read the matrices. Expected orthographic and frustum matrices are written out here in
 * double from their six bounds, independently of the camera.
 */
#include "core/visual/Camera.h"
#include "core/visual/ColorImage.h"
#include "core/visual/ImageBase.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using qiv::Vector3;

// The window size is a parameter, so the same check shows that resizing leaves the other fields at
// their defaults.
void ExpectDefaults( const qiv::Camera& c, uint64_t width = 512, uint64_t height = 512 )
{
    EXPECT_EQ( 0, c.projectionType() );
    EXPECT_EQ( Vector3<float>( 0, 0, 12 ), c.initPosition() );
    EXPECT_EQ( Vector3<float>( 0, 1, 0 ), c.initUpVector() );
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), c.initLookAt() );
    EXPECT_EQ( Vector3<float>( 0, 0, 12 ), c.position() );
    EXPECT_EQ( Vector3<float>( 0, 1, 0 ), c.upVector() );
    EXPECT_EQ( Vector3<float>( 0, 0, 0 ), c.lookAt() );
    EXPECT_EQ( 45.0f, c.fieldOfView() );
    EXPECT_EQ( 1.0f, c.front() );
    EXPECT_EQ( 2000.0f, c.back() );
    EXPECT_EQ( -5.0f, c.left() );
    EXPECT_EQ( 5.0f, c.right() );
    EXPECT_EQ( -5.0f, c.bottom() );
    EXPECT_EQ( 5.0f, c.top() );
    EXPECT_EQ( width, c.windowWidth() );
    EXPECT_EQ( height, c.windowHeight() );
}

// Expected orthographic / frustum matrices written out from the six arguments.
qiv::Matrix44<double> Ortho( double l, double r, double b, double t, double n, double f )
{
    // Elements are given row by row, with the offsets in the last column. With l = -10 and r = 10
    // the x scale is 2 / 20 = 0.1 and the offset 0; with n = 1 and f = 2000 the depth -1 maps to (
    // 2 - 2001 ) / 1999 = -1.
    return qiv::Matrix44<double>( 2 / ( r - l ), 0, 0, -( r + l ) / ( r - l ), 0, 2 / ( t - b ), 0, -( t + b ) / ( t - b ),
                                  0, 0, -2 / ( f - n ), -( f + n ) / ( f - n ), 0, 0, 0, 1 );
}

qiv::Matrix44<double> Frustum( double l, double r, double b, double t, double n, double f )
{
    // The last row copies -z into w, so the later division by w shrinks distant points.
    return qiv::Matrix44<double>( 2 * n / ( r - l ), 0, ( r + l ) / ( r - l ), 0, 0, 2 * n / ( t - b ), ( t + b ) / ( t - b ), 0,
                                  0, 0, -( f + n ) / ( f - n ), -2 * f * n / ( f - n ), 0, 0, -1, 0 );
}

void ExpectNear( const qiv::Matrix44<double>& expected, const qiv::Matrix44<double>& actual )
{
    // The tolerance leaves room for rounding in double only; a matrix worked out in float would
    // miss it.
    for ( int i = 0; i < 16; ++i ) EXPECT_NEAR( expected[i], actual[i], 1e-12 ) << "element " << i;
}

} // end of anonymous namespace

TEST( Camera, Defaults )
{
    qiv::Camera camera;
    EXPECT_STREQ( "qiv::Camera", camera.className() );
    ExpectDefaults( camera );
    EXPECT_EQ( qiv::Matrix44<float>::Identity(), static_cast<const qiv::Matrix44<float>&>( camera ) );
    EXPECT_TRUE( camera.flag() );

    camera.setWindowSize( 620, 620 );
    ExpectDefaults( camera, 620, 620 );

    // initialize restores every camera field.
    camera.setProjectionType( 1 );
    camera.setPosition( Vector3<float>( 1, 2, 3 ) );
    camera.setFieldOfView( 30.0f );
    camera.setBack( 10.0f );
    camera.setTop( 1.0f );
    // The window set to 620 x 620 above has to return to 512 x 512 as well.
    camera.initialize();
    ExpectDefaults( camera );
}

TEST( Camera, UpdateProjections )
{
    struct Case
    {
        int32_t type;
        uint64_t width, height;
        qiv::Matrix44<double> expected;
    };
    // The shorter window side keeps the bounds -5 to 5 and the longer one is stretched by the
    // aspect: 1024 x 512 has aspect 2 and widens x to -10..10, while 512 x 1024 has aspect 0.5 and
    // stretches y instead. Type 7 gives a frustum just as type 2 does.
    const Case cases[] = {
        { 1, 1024, 512, Ortho( -10, 10, -5, 5, 1, 2000 ) },
        { 1, 512, 1024, Ortho( -5, 5, -10, 10, 1, 2000 ) },
        { 1, 512, 512, Ortho( -5, 5, -5, 5, 1, 2000 ) },
        { 2, 1024, 512, Frustum( -10, 10, -5, 5, 1, 2000 ) },
        { 7, 512, 1024, Frustum( -5, 5, -10, 10, 1, 2000 ) },
        // An empty window is treated as square.
        { 1, 512, 0, Ortho( -5, 5, -5, 5, 1, 2000 ) },
        { 2, 0, 0, Frustum( -5, 5, -5, 5, 1, 2000 ) },
    };
    for ( const Case& c : cases )
    {
        // A new camera for each case, so no case depends on the bounds or window of the one
        // before.
        qiv::Camera camera;
        camera.setProjectionType( c.type );
        camera.setWindowSize( c.width, c.height );
        camera.update();
        SCOPED_TRACE( testing::Message() << "type " << c.type << " window " << c.width << " x " << c.height );
        ExpectNear( c.expected, camera.projectionMatrix() );
    }

    // Perspective: cot(22.5 degrees) = 1 + sqrt(2); the x scale divides by the aspect.
    qiv::Camera camera;
    camera.setWindowSize( 1024, 512 );
    camera.update();
    const double cot = 1.0 + std::sqrt( 2.0 );
    // The depth terms come from front 1 and back 2000: -( 2000 + 1 ) / ( 2000 - 1 ) and -2 * 2000
    // * 1 / 1999.
    const qiv::Matrix44<double> perspective( cot / 2, 0, 0, 0, 0, cot, 0, 0, 0, 0, -2001.0 / 1999.0, -4000.0 / 1999.0, 0, 0, -1, 0 );
    ExpectNear( perspective, camera.projectionMatrix() );
    camera.setWindowSize( 512, 0 );
    camera.update();
    // Dividing the width by a height of 0 would put infinities or NaN into the matrix.
    for ( int i = 0; i < 16; ++i ) EXPECT_TRUE( std::isfinite( camera.projectionMatrix()[i] ) );
}

TEST( Camera, UpdateModelView )
{
    qiv::Camera camera;
    camera.update();
    // The eye at z = 12 looks at the origin, so the view only moves the world by -12 along z.
    EXPECT_EQ( qiv::Matrix44<float>( 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -12, 0, 0, 0, 1 ), camera.modelViewMatrix() );

    camera.setPosition( Vector3<float>( 12, 0, 0 ) );
    camera.update();
    // Seen from +x, the viewer's right is the world's -z (row 0) and the backward direction is +x
    // (row 2), which carries the distance of -12.
    EXPECT_EQ( qiv::Matrix44<float>( 0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, -12, 0, 0, 0, 1 ), camera.modelViewMatrix() );
}

TEST( Camera, SnapshotIsBlackImageOfWindowSize )
{
    qiv::Camera camera;
    camera.setWindowSize( 2, 3 );
    const qiv::ColorImage image = camera.snapshot();
    EXPECT_STREQ( "qiv::ColorImage", image.className() );
    EXPECT_EQ( 2u, image.width() );
    EXPECT_EQ( 3u, image.height() );
    EXPECT_EQ( 6u, image.numberOfPixels() );
    EXPECT_EQ( 18u, image.size() );
    EXPECT_EQ( 6u, image.bytesPerLine() );
    // Stops the test on a shorter buffer, which the loop below would read past.
    ASSERT_EQ( 18u, image.pixels().size() );
    for ( uint64_t i = 0; i < 18; ++i ) EXPECT_EQ( 0, image.pixels()[i] );
}

// Three bytes per pixel and no padding: 4 x 2 pixels make 12 bytes a line and 24 in all. The last
// size tried, 2^32 by 2^32, has 2^64 pixels, which is 0 in 64-bit arithmetic.
TEST( ImageBase, SizesAndClear )
{
    qiv::ImageBase image( 4, 2 );
    EXPECT_STREQ( "qiv::ImageBase", image.className() );
    EXPECT_EQ( 4u, image.width() );
    EXPECT_EQ( 2u, image.height() );
    EXPECT_EQ( 8u, image.numberOfPixels() );
    EXPECT_EQ( 24u, image.bitsPerPixel() );
    EXPECT_EQ( 12u, image.bytesPerLine() );
    EXPECT_EQ( 24u, image.size() );
    ASSERT_EQ( 24u, image.pixels().size() );
    for ( uint64_t i = 0; i < 24; ++i ) EXPECT_EQ( 0, image.pixels()[i] );

    // A copy shares the pixels; clear releases only this image's share.
    qiv::ImageBase copy( image );
    // Two holders, image and copy; the count has to fall to 1 after the clear, with the pixels
    // still there for the copy.
    EXPECT_EQ( 2u, image.pixels().useCount() );
    image.clear();
    EXPECT_EQ( 0u, image.width() );
    EXPECT_EQ( 0u, image.height() );
    EXPECT_EQ( 0u, image.numberOfPixels() );
    EXPECT_EQ( 0u, image.bitsPerPixel() );
    EXPECT_EQ( 0u, image.bytesPerLine() );
    EXPECT_EQ( 0u, image.size() );
    EXPECT_EQ( 0u, image.pixels().size() );
    EXPECT_EQ( 1u, copy.pixels().useCount() );
    EXPECT_EQ( 24u, copy.size() );

    // A size whose byte count would wrap is refused, never a short buffer.
    EXPECT_THROW( qiv::ImageBase( uint64_t( 1 ) << 32, uint64_t( 1 ) << 32 ), std::bad_alloc );
}
