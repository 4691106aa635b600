/*
 * Converts opacities into particle densities for one object and window, and separately adds up the
 * cell volumes of a mesh. The density side is a chain: the modelview and projection builders
 * supply two matrices, SubpixelLength projects the object centre with them and unprojects a
 * one-pixel step at that depth, and the resulting length sets the scale and limits that Density
 * applies to an opacity. The volume side runs over the cells in parallel, with a cell class chosen
 * from the type of the stored values. The class keeps no state, so nothing carries over between
 * calls.
 */
#include "server/particle/CellByCellParticleGenerator.h"

#include "core/numeric/LookAtMatrix.h"
#include "core/numeric/Matrix44.h"
#include "core/utility/Message.h"
#include "server/object/ValueTypes.h"
#include "server/particle/CellSchedule.h"

#include <memory>
#include <new>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace glim
{

namespace
{

// 0.01999998: rho_max is the density of the opacity 1 - c0.
const float DensityConstant = 0.019999980926513672f;

// The flat array holds one column after another while Matrix44 is addressed by (row, column):
// m[14] becomes r( 2, 3 ).
qiv::Matrix44<double> FromColumnMajor( const double m[16] )
{
    qiv::Matrix44<double> r;
    for ( int row = 0; row < 4; ++row )
    {
        for ( int col = 0; col < 4; ++col ) r( row, col ) = m[4 * col + row];
    }
    return r;
}

template <typename T>
void ToColumnMajor( const qiv::Matrix44<T>& m, double out[16] )
{
    for ( int row = 0; row < 4; ++row )
    {
        for ( int col = 0; col < 4; ++col ) out[4 * col + row] = static_cast<double>( m( row, col ) );
    }
}

// Bounds the thread numbers of the next parallel region, so that SumVolumes can pick a thread's
// cell by its number.
int MaxThreads()
{
#ifdef _OPENMP
    return omp_get_max_threads();
#else
    return 1;
#endif
}

// The cells are of the values' own type: bind reads the node values, and a float window onto a
// narrower array would read past its end.
template <typename T>
double SumVolumes( const UnstructuredVolumeObject* volume )
{
    const int nthreads = MaxThreads();
    // bind changes the cell it is called on, so each thread needs its own. They are created before
    // the parallel region and freed by their unique_ptrs on return.
    std::vector<std::unique_ptr<CellBase<T>>> cells( static_cast<size_t>( nthreads ) );
    for ( int t = 0; t < nthreads; ++t ) cells[t].reset( CreateCell<T>( volume ) );
    // 64-bit loop: the count is not narrowed (the cells take indices below 2^32).
    const int64_t ncells = static_cast<int64_t>( volume->numberOfCells() );
    double sum = 0.0;
    const int64_t chunk = CellChunk( ncells, nthreads );
    (void)chunk;
#ifdef _OPENMP
#pragma omp parallel for schedule( dynamic, chunk ) reduction( + : sum )
#endif
    // Chunks go to whichever thread is free and the partial sums are combined in no fixed order,
    // so the last digits of the total may differ between runs with several threads.
    for ( int64_t c = 0; c < ncells; ++c )
    {
#ifdef _OPENMP
        CellBase<T>& cell = *cells[omp_get_thread_num()];
#else
        CellBase<T>& cell = *cells[0];
#endif
        cell.bind( static_cast<uint32_t>( c ), 0 );
        sum += static_cast<double>( cell.volume() );
    }
    return sum;
}

} // namespace

void CellByCellParticleGenerator::CalculateProjectionMatrix( double projection[16] )
{
    // This is pi/8, half of a 45 degree field of view, and f is its cotangent, about 2.414.
    const float theta = 0.3926991f;
    const float f = std::cos( theta ) / std::sin( theta );
    for ( int i = 0; i < 16; ++i ) projection[i] = 0.0;
    // x and y share one factor: the aspect ratio of the window plays no part.
    projection[0] = static_cast<double>( f );
    projection[5] = static_cast<double>( f );
    // Depth terms for a near plane at 1 and a far plane at 2000. At distance 1 the clip z is (2001
    // - 4000) / 1999 = -1 with w = 1; at distance 2000 it is 2000 with w = 2000, which divides to
    // 1.
    projection[10] = static_cast<double>( -2001.0f / 1999.0f );
    projection[14] = static_cast<double>( -4000.0f / 1999.0f );
    // Makes w the distance in front of the eye, which the later division by w relies on.
    projection[11] = -1.0;
}

void CellByCellParticleGenerator::CalculateModelviewMatrix( const ObjectBase& object, double modelview[16] )
{
    const qiv::Vector3<float>& lo = object.minExternalCoord();
    const qiv::Vector3<float>& hi = object.maxExternalCoord();
    const float cx = ( lo.x() + hi.x() ) / 2.0f;
    const float cy = ( lo.y() + hi.y() ) / 2.0f;
    const float cz = ( lo.z() + hi.z() ) / 2.0f;
    const float dx = hi.x() - lo.x();
    const float dy = hi.y() - lo.y();
    const float dz = hi.z() - lo.z();
    float length = dx;
    if ( length <= dy ) length = dy;
    if ( length <= dz ) length = dz;
    // The longest side becomes 6 units and the proportions are kept: sides of 2, 3 and 4 give s =
    // 1.5 and become 3, 4.5 and 6.
    const float s = 6.0f / length;

    // The arguments are the eye, the up direction and the target, in that order.
    const qiv::Matrix44<float> view = qiv::LookAtMatrix( qiv::Vector3<float>( 0.0f, 0.0f, 12.0f ),
                                                         qiv::Vector3<float>( 0.0f, 1.0f, 0.0f ),
                                                         qiv::Vector3<float>( 0.0f, 0.0f, 0.0f ) );
    const qiv::Matrix44<float> scaling = qiv::Matrix44<float>::Scaling( s, s, s );
    const qiv::Matrix44<float> translation = qiv::Matrix44<float>::Translation( -cx, -cy, -cz );
    // Applied from right to left: the centre moves to the origin, then the object is scaled, then
    // viewed. Scaling before the translation would leave the object off centre. The product is
    // formed in float and only then widened.
    ToColumnMajor( ( view * scaling ) * translation, modelview );
}

void CellByCellParticleGenerator::ProjectToWindow( const double ox, const double oy, const double oz,
                                                   const double modelview[16], const double projection[16],
                                                   const int32_t viewport[4], double* wx, double* wy, double* wz )
{
    const qiv::Matrix44<double> m = FromColumnMajor( projection ) * FromColumnMajor( modelview );
    const double v[4] = { ox, oy, oz, 1.0 };
    double r[4];
    for ( int row = 0; row < 4; ++row )
    {
        double sum = m( row, 0 ) * v[0];
        for ( int k = 1; k < 4; ++k ) sum = sum + m( row, k ) * v[k];
        r[row] = sum;
    }
    // A point in the plane of the eye has w = 0; dividing by 1 instead keeps the result finite.
    // The division gives -1 to 1 across the view, which the lines below map to the viewport and to
    // a depth of 0 to 1.
    const double w = r[3] == 0.0 ? 1.0 : r[3];
    *wx = ( r[0] / w + 1.0 ) * static_cast<double>( viewport[2] ) * 0.5 + static_cast<double>( viewport[0] );
    *wy = ( r[1] / w + 1.0 ) * static_cast<double>( viewport[3] ) * 0.5 + static_cast<double>( viewport[1] );
    *wz = ( r[2] / w + 1.0 ) * 0.5;
}

void CellByCellParticleGenerator::UnprojectFromWindow( const double wx, const double wy, const double wz,
                                                       const double modelview[16], const double projection[16],
                                                       const int32_t viewport[4], double* ox, double* oy,
                                                       double* oz )
{
    // Undoes the viewport mapping of ProjectToWindow: with x offset 0 and width 512, wx = 0 gives
    // -1 and wx = 512 gives 1.
    const double in[4] = { ( wx - static_cast<double>( viewport[0] ) ) * 2.0 / static_cast<double>( viewport[2] ) - 1.0,
                           ( wy - static_cast<double>( viewport[1] ) ) * 2.0 / static_cast<double>( viewport[3] ) - 1.0,
                           2.0 * wz - 1.0, 1.0 };
    const qiv::Matrix44<double> m = ( FromColumnMajor( projection ) * FromColumnMajor( modelview ) ).inverted();
    double r[4];
    for ( int row = 0; row < 4; ++row )
    {
        double sum = m( row, 0 ) * in[0];
        for ( int k = 1; k < 4; ++k ) sum = sum + m( row, k ) * in[k];
        r[row] = sum;
    }
    const double w = r[3] == 0.0 ? 1.0 : r[3];
    *ox = r[0] / w;
    *oy = r[1] / w;
    *oz = r[2] / w;
}

// Width of one window pixel in object units at the depth of the object centre, divided by the
// subpixel level. With a longest side of 6, the object centred in its external bounds and a window
// 512 wide, the view at distance 12 is about 9.94 across, so a pixel is about 0.0194 and level 2
// gives 0.0097.
float CellByCellParticleGenerator::SubpixelLength( const qiv::Camera& camera, const ObjectBase& object,
                                                   const float subpixel_level )
{
    double modelview[16];
    double projection[16];
    CalculateModelviewMatrix( object, modelview );
    CalculateProjectionMatrix( projection );
    // The low 32 bits of the window size, as the viewport holds them.
    const int32_t viewport[4] = { 0, 0, static_cast<int32_t>( static_cast<uint32_t>( camera.windowWidth() ) ),
                                  static_cast<int32_t>( static_cast<uint32_t>( camera.windowHeight() ) ) };

    // The centre comes from the object coordinates, whereas the modelview matrix is built from the
    // external ones; if the two bounds differ, the centre need not fall on the view axis.
    const qiv::Vector3<float>& lo = object.minObjectCoord();
    const qiv::Vector3<float>& hi = object.maxObjectCoord();
    const qiv::Vector3<float> centre = ( lo + hi ) * 0.5f;
    double wx = 0.0;
    double wy = 0.0;
    double wz = 0.0;
    ProjectToWindow( static_cast<double>( centre.x() ), static_cast<double>( centre.y() ),
                     static_cast<double>( centre.z() ), modelview, projection, viewport, &wx, &wy, &wz );
    // The depth is deliberately passed through float; dropping the casts would change the low
    // digits of each density derived from it.
    const double depth = static_cast<double>( static_cast<float>( wz ) );

    double x0 = 0.0;
    double y0 = 0.0;
    double z0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    double z1 = 0.0;
    UnprojectFromWindow( 0.0, 0.0, depth, modelview, projection, viewport, &x0, &y0, &z0 );
    // Both points must share one depth, since the width of a pixel grows with distance. The view
    // looks along z with y up, so window x follows object x and the x difference alone is the
    // pixel width.
    UnprojectFromWindow( 1.0, 1.0, depth, modelview, projection, viewport, &x1, &y1, &z1 );
    return static_cast<float>( ( x1 - x0 ) / static_cast<double>( subpixel_level ) );
}

void CellByCellParticleGenerator::CalculateDensityParameters( const qiv::Camera& camera, const ObjectBase& object,
                                                              const float subpixel_level, const float sampling_step,
                                                              float* density_scale, float* max_opacity,
                                                              float* max_density )
{
    const float l = SubpixelLength( camera, object, subpixel_level );
    // Inverse of subpixel area times sampling step. For l = 0.5 and a step of 0.5, k is 8, the
    // maximum opacity is 1 - exp( -1 ), about 0.632, and the maximum density is about 3.912 * 8 =
    // 31.3.
    const float k = 1.0f / ( ( l * l ) * sampling_step );
    *density_scale = k;
    *max_opacity = 1.0f - std::exp( -( sampling_step / l ) );
    *max_density = -( std::log( DensityConstant ) * k );
}

qiv::ValueArray<float> CellByCellParticleGenerator::CalculateDensityMap( const qiv::Camera& camera,
                                                                          const ObjectBase& object,
                                                                          const float subpixel_level,
                                                                          const float sampling_step,
                                                                          const qiv::OpacityMap& opacity_map )
{
    float k = 0.0f;
    float alpha_max = 0.0f;
    float rho_max = 0.0f;
    CalculateDensityParameters( camera, object, subpixel_level, sampling_step, &k, &alpha_max, &rho_max );

    const uint64_t n = opacity_map.resolution();
    qiv::ValueArray<float> map;
    try
    {
        map.allocate( n );
    }
    catch ( const std::bad_alloc& )
    {
        QIV_ERROR( "Cannot allocate memory for a density map." );
        // The rejection sampler reads an empty map as density 0 everywhere.
        return qiv::ValueArray<float>();
    }
    // A table shorter than the resolution is read only where it has entries; the rest are transparent.
    const qiv::ValueArray<float>& table = opacity_map.table();
    for ( uint64_t i = 0; i < n; ++i )
    {
        const float alpha = i < table.size() ? table[i] : 0.0f;
        map[i] = Density( alpha, k, alpha_max, rho_max );
    }
    return map;
}

// Repeats the maximum density formula of CalculateDensityParameters; the two must change together
// to keep agreeing.
float CellByCellParticleGenerator::CalculateMaximumParticleDensity( const qiv::Camera& camera,
                                                                    const ObjectBase& object,
                                                                    const float subpixel_level,
                                                                    const float sampling_step )
{
    const float l = SubpixelLength( camera, object, subpixel_level );
    return -( std::log( DensityConstant ) * ( 1.0f / ( ( l * l ) * sampling_step ) ) );
}

// A null volume or one that is not unstructured yields 0 silently, while an unsupported cell or
// value type also reports an error.
double CellByCellParticleGenerator::CalculateTotalVolume( const VolumeObjectBase* volume )
{
    if ( !volume || volume->volumeType() != VolumeObjectBase::Unstructured ) return 0.0;
    const UnstructuredVolumeObject* v = static_cast<const UnstructuredVolumeObject*>( volume );
    // SumVolumes uses the cells it creates without testing them, so unsupported cell types are
    // turned away first.
    if ( !HasCellClass( v->cellType() ) )
    {
        QIV_ERROR( "Unsupported cell type." );
        return 0.0;
    }
    const qiv::AnyValueArray& values = v->values();
    double sum = 0.0;
    // The tag carries the stored value type into the template; a false result means that no type
    // matched and sum was never set.
    const bool known = VisitValueType( values, [&]( auto tag ) { sum = SumVolumes<typename decltype( tag )::Type>( v ); } );
    if ( known ) return sum;
    QIV_ERROR( "Unsupported data type '%s'.", values.typeInfo() ? values.typeInfo()->typeName() : "unknown" );
    return 0.0;
}

} // end of namespace glim
