/*
 * Reads VTK legacy files into the filter's model, with one path for structured grids and one for
 * polygonal and unstructured data. vtk_open_dataset probes the kind of the start step's file and
 * must run first, since it records the kind and input directory the later calls depend on. The
 * structured path then takes dimensions, coordinates and values; the unstructured path takes the
 * geometry of one element type and then the values of each step. Both go through readFile, which
 * keeps the last file loaded, so the data set, the cell view and the marks of used points are
 * shared between calls until another path is read. Cell data reach the model as means at the
 * nodes, placed behind the point data in one interleaved value array.
 */
#include "filter/vtk/FilterIoVtk.h"

#include "filter/log/FilterLogger.h"
#include "filter/model/FilterFile.h"

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkDataReader.h>
#include <vtkDataSet.h>
#include <vtkDataSetAttributes.h>
#include <vtkDataSetReader.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPointSet.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkUnsignedCharArray.h>
#include <vtkCellArray.h>
#include <vtkRectilinearGrid.h>
#include <vtkRectilinearGridReader.h>
#include <vtkStructuredGrid.h>
#include <vtkStructuredGridReader.h>
#include <vtkStructuredPoints.h>
#include <vtkStructuredPointsReader.h>
#include <vtkUnstructuredGrid.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

namespace glim
{
namespace filter
{

namespace
{

// The kind is stored as a plain number in datasettype and passed back to readFile. The three grid
// kinds stay next to each other because Structured tests them as a range.
enum Kind
{
    UnknownKind = -1,
    StructuredPointsKind = 0,
    RectilinearGridKind = 1,
    StructuredGridKind = 2,
    PolyDataKind = 3,
    UnstructuredGridKind = 4
};

bool Structured( int32_t kind ) { return kind >= StructuredPointsKind && kind <= StructuredGridKind; }

// Element type code by VTK cell type; -1 where the type has none.
constexpr int8_t ElementOfVtkType[VtkNodesPerTypeCount] = {
    -1, PointElement, -1, LineElement, -1, TriangleElement, -1, -1, QuadrilateralElement, QuadrilateralElement,
    TetrahedronElement, HexahedronElement, HexahedronElement, PrismElement, PyramidElement, -1 };

// Pixels and voxels list their points row by row, while quadrilaterals and hexahedra run around
// each face, so the last two points of each layer change places.
constexpr int32_t VtkPixel = 8;
constexpr int32_t VtkVoxel = 11;
constexpr int32_t PixelOrder[4] = { 0, 1, 3, 2 };
constexpr int32_t VoxelOrder[8] = { 0, 1, 3, 2, 4, 5, 7, 6 };

// buildCellView stores pointers to VTK's own id arrays without a cast or copy, which needs exactly
// these types. A build with other id types stops here rather than misreading the arrays.
static_assert( std::is_same<vtkIdType, long long>::value && std::is_same<vtkTypeInt64, long long>::value,
               "cell views hold VTK's 64-bit ids as they are" );

// Points are numbered 1-based in uint32 connections and as int32 ids.
constexpr int64_t PointLimit = std::numeric_limits<int32_t>::max();

} // end of namespace

// Fills the view once per loaded file, either pointing into VTK's arrays or into the view's own
// vectors. The points of cell i are conn[offsets[i]] up to, but not including, conn[offsets[i +
// 1]]. In the first case the pointers last only as long as the data set, which is why
// releaseReader replaces the view.
void FilterIoVtk::buildCellView()
{
    CellView& v = m_cells;
    if ( v.built || !m_data_set ) return;
    v.built = true;
    v.ncells = m_data_set->GetNumberOfCells();
    auto* ug = vtkUnstructuredGrid::SafeDownCast( m_data_set );
    vtkCellArray* cells = ug ? ug->GetCells() : nullptr;
    vtkUnsignedCharArray* types = ug ? ug->GetCellTypesArray() : nullptr;
    // The arrays can be used directly only when the ids are stored as 64 bits and there is one
    // type and one offset range per cell; otherwise the view is assembled below.
    if ( cells && types && cells->IsStorage64Bit() && types->GetNumberOfTuples() == v.ncells &&
         cells->GetNumberOfCells() == v.ncells )
    {
        // VTK's own arrays: nothing is copied.
        v.offsets = cells->GetOffsetsArray64()->GetPointer( 0 );
        v.conn = cells->GetConnectivityArray64()->GetPointer( 0 );
        v.types = types->GetPointer( 0 );
        return;
    }
    // There is one offset more than there are cells, so the last cell has an end too: a triangle
    // followed by a quadrilateral gives 0, 3, 7.
    v.own_offsets.reserve( static_cast<size_t>( v.ncells ) + 1 );
    v.own_offsets.push_back( 0 );
    v.own_types.reserve( static_cast<size_t>( v.ncells ) );
    auto* pd = vtkPolyData::SafeDownCast( m_data_set );
    // GetCellPoints on polygonal data looks cells up in an index that BuildCells creates, so the
    // index has to exist before the loop.
    if ( pd && pd->NeedToBuildCells() ) pd->BuildCells();
    vtkNew<vtkIdList> ids;
    for ( vtkIdType i = 0; i < v.ncells; ++i )
    {
        vtkIdType npts = 0;
        const vtkIdType* pts = nullptr;
        int type = 0;
        if ( pd )
            type = pd->GetCellPoints( i, npts, pts );
        else
        {
            m_data_set->GetCellPoints( i, ids );
            type = m_data_set->GetCellType( i );
            npts = ids->GetNumberOfIds();
            pts = ids->GetPointer( 0 );
        }
        v.own_conn.insert( v.own_conn.end(), pts, pts + npts );
        v.own_offsets.push_back( static_cast<vtkTypeInt64>( v.own_conn.size() ) );
        v.own_types.push_back( static_cast<unsigned char>( type ) );
    }
    // The pointers are taken only after the loop, because growing the vectors may move their
    // storage.
    v.offsets = v.own_offsets.data();
    v.conn = v.own_conn.data();
    v.types = v.own_types.data();
}

namespace
{

// Calls f(cell, type, npts, pts) for every cell of the view.
template <typename F>
void ForEachCell( const CellView& v, F&& f )
{
    for ( int64_t i = 0; i < v.ncells; ++i )
        f( i, static_cast<int>( v.types[i] ), v.offsets[i + 1] - v.offsets[i], v.conn + v.offsets[i] );
}

// Calls f with the array's values, tuple after tuple, as a typed pointer: the array's own for float
// and double arrays, else a copy as doubles.
template <typename F>
void WithValues( vtkDataArray* a, F&& f )
{
    // The callback is instantiated for each number type, so its loops read plain memory and make
    // no VTK call per value.
    if ( auto* fa = vtkFloatArray::FastDownCast( a ) ) return f( static_cast<const float*>( fa->GetPointer( 0 ) ) );
    if ( auto* da = vtkDoubleArray::FastDownCast( a ) ) return f( static_cast<const double*>( da->GetPointer( 0 ) ) );
    const int ncomp = a->GetNumberOfComponents();
    const int64_t tuples = a->GetNumberOfTuples();
    // Other number types, such as integers, are converted one component at a time into the same
    // tuple order, so callbacks can index d[tuple * ncomp + c] in every case.
    std::vector<double> v( static_cast<size_t>( tuples * ncomp ) );
    for ( int64_t t = 0; t < tuples; ++t )
        for ( int c = 0; c < ncomp; ++c ) v[t * ncomp + c] = a->GetComponent( t, c );
    f( static_cast<const double*>( v.data() ) );
}

// Calls f with the data set's point coordinates (x, y, z per point) as a typed pointer, or with
// null when the points are implicit (structured points).
template <typename F>
void WithPoints( vtkDataSet* ds, F&& f )
{
    auto* ps = vtkPointSet::SafeDownCast( ds );
    vtkDataArray* d = ps && ps->GetPoints() ? ps->GetPoints()->GetData() : nullptr;
    if ( d && d->GetNumberOfComponents() == 3 )
    {
        if ( auto* fa = vtkFloatArray::FastDownCast( d ) ) return f( static_cast<const float*>( fa->GetPointer( 0 ) ) );
        if ( auto* da = vtkDoubleArray::FastDownCast( d ) ) return f( static_cast<const double*>( da->GetPointer( 0 ) ) );
    }
    // Rectilinear grids and point arrays of other number types end here as well. The callback must
    // then ask the data set for each point.
    f( static_cast<const double*>( nullptr ) );
}

// The data arrays of point or cell data; string arrays have no numbers and are left out.
template <typename F>
void ForEachArray( vtkDataSetAttributes* data, F&& f )
{
    if ( !data ) return;
    for ( int i = 0; i < data->GetNumberOfArrays(); ++i )
        if ( vtkDataArray* a = data->GetArray( i ) ) f( a );
}

// Counts whole tuples from the last index in use: with three components, a last index of 8 gives 3
// tuples. An empty array has a last index of -1 and gives 0.
int64_t TupleCount( vtkDataArray* a )
{
    const int ncomp = a->GetNumberOfComponents();
    return ncomp > 0 ? ( static_cast<int64_t>( a->GetMaxId() ) + 1 ) / ncomp : 0;
}

// The element type code of a cell type, or -1; the hot loops' lookup (the count has checked the types).
inline int32_t CodeOfCell( int type )
{
    return type >= 0 && type < VtkNodesPerTypeCount ? ElementOfVtkType[type] : -1;
}

} // end of namespace

// Unlike CodeOfCell, which answers -1, this logs a type without an element code and aborts, so
// callers use it where such a cell must stop the conversion.
int32_t vtk_to_ucd_type( int32_t vtk_type )
{
    if ( vtk_type >= 0 && vtk_type < VtkNodesPerTypeCount && ElementOfVtkType[vtk_type] >= 0 )
        return ElementOfVtkType[vtk_type];
    GLIM_FILTER_LOG( FilterLogger::Error,
                     "This version of GLIM filter can not convert VTK cell type %d to UCD element type\n", vtk_type );
    GLIM_FILTER_ABORT( "UCD TYPE NOT FOUND" );
}

// A code above 100 carries the VTK type itself, so 110 gives 10. Other codes are searched in the
// table, and the lowest VTK type wins: a quadrilateral gives 8 (pixel) and a hexahedron 11
// (voxel). The callers in the reader use the result for its node count, not to match cells.
int32_t ucd_to_vtk_type( int32_t element_type )
{
    if ( element_type > 100 ) return element_type - 100;
    for ( int32_t t = 0; t < VtkNodesPerTypeCount; ++t )
        if ( ElementOfVtkType[t] >= 0 && ElementOfVtkType[t] == element_type ) return t;
    GLIM_FILTER_ABORT( "Can not convert unknown UCD element type to VTK cell type\n" );
}

// Gives the position within the VTK cell of the point that becomes node k of the element. For a
// pixel, node 2 is the cell's point 3. Other types, and a k out of range, come back unchanged.
int32_t VtkNodeOrder( int32_t vtk_type, int32_t k )
{
    if ( vtk_type == VtkPixel && k >= 0 && k < 4 ) return PixelOrder[k];
    if ( vtk_type == VtkVoxel && k >= 0 && k < 8 ) return VoxelOrder[k];
    return k;
}

// The parameter block and the model are held by address and written by the reads, so both must
// outlive this object.
FilterIoVtk::FilterIoVtk( FilterParam& param, GlimFilterInfo& model ): m_param( &param ), m_model( &model ) {}

FilterIoVtk::~FilterIoVtk() { this->releaseReader(); }

// Drops the loaded file with everything derived from it. The data set, attributes and cell view
// refer to the reader's output, and the point counts and marks describe its cells; any of them
// kept would be applied to the next file.
void FilterIoVtk::releaseReader()
{
    active_data_reader = nullptr;
    m_read_path.clear();
    m_data_set = nullptr;
    m_point_data = nullptr;
    m_cell_data = nullptr;
    m_point_cell_count.clear();
    m_used.clear();
    m_used_known = false;
    m_used_type = m_sole_type = -1;
    m_cells = CellView();
}

// Puts the path of a step into the model's m_path. A field_file takes precedence and gives the
// same path for every step; otherwise the step number goes between prefix and suffix. When neither
// is set, m_path keeps its earlier value.
bool FilterIoVtk::buildStepName( int64_t step )
{
    const FilterParam& p = *m_param;
    if ( !p.field_file.empty() )
        m_model->m_path = m_input_directory + "/" + p.field_file;
    else if ( !p.in_prefix.empty() )
    {
        char digits[32];
        // Six digits are a minimum width: step 12 becomes 000012, and step 1234567 keeps its seven
        // digits. The buffer has room for any 64-bit number.
        std::snprintf( digits, sizeof digits, "%06" PRId64, step );
        m_model->m_path = m_input_directory + "/" + p.in_prefix + digits + "." + p.in_suffix;
    }
    else
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "no input filename.\n" );
        return false;
    }
    return true;
}

// Loads the file named by m_path as the given kind and leaves it in m_data_set. On failure nothing
// stays loaded, so a null m_data_set tells later calls that there is no data.
bool FilterIoVtk::readFile( int32_t kind )
{
    const std::string& path = m_model->m_path;
    // The same path is not read again. With one field_file for all steps, this also keeps the cell
    // view, the cell counts per point and the used marks from one call to the next.
    if ( active_data_reader && m_data_set && m_read_path == path ) return true;
    this->releaseReader();

    vtkSmartPointer<vtkDataReader> reader;
    switch ( kind )
    {
    case StructuredPointsKind: reader = vtkSmartPointer<vtkStructuredPointsReader>::New(); break;
    case RectilinearGridKind: reader = vtkSmartPointer<vtkRectilinearGridReader>::New(); break;
    case StructuredGridKind: reader = vtkSmartPointer<vtkStructuredGridReader>::New(); break;
    case PolyDataKind:
    case UnstructuredGridKind: reader = vtkSmartPointer<vtkDataSetReader>::New(); break;
    default: return false;
    }
    if ( !FilterFile::MayOpen( path ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "VTK could not read %s.\n", path.c_str() );
        return false;
    }
    reader->SetFileName( path.c_str() );
    // By default the legacy reader does not take every scalar and vector array of a file; the
    // component counts and the value layout rely on all of them being there.
    reader->ReadAllScalarsOn();
    reader->ReadAllVectorsOn();
    reader->ReadAllFieldsOn();
    reader->Update();

    vtkDataSet* ds = nullptr;
    // The casts hold because the same kind chose the class of the reader above. The general data
    // set reader gives null when the file holds another kind than the one asked for, which the
    // check below treats as a failed read.
    switch ( kind )
    {
    case StructuredPointsKind: ds = static_cast<vtkStructuredPointsReader*>( reader.Get() )->GetOutput(); break;
    case RectilinearGridKind: ds = static_cast<vtkRectilinearGridReader*>( reader.Get() )->GetOutput(); break;
    case StructuredGridKind: ds = static_cast<vtkStructuredGridReader*>( reader.Get() )->GetOutput(); break;
    case PolyDataKind: ds = static_cast<vtkDataSetReader*>( reader.Get() )->GetPolyDataOutput(); break;
    default: ds = static_cast<vtkDataSetReader*>( reader.Get() )->GetUnstructuredGridOutput(); break;
    }
    // The reader is kept because it holds the output that m_data_set points to.
    active_data_reader = reader;
    if ( !ds || reader->GetErrorCode() != 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "VTK could not read %s.\n", path.c_str() );
        this->releaseReader();
        return false;
    }
    m_data_set = ds;
    m_read_path = path;
    return true;
}

// Takes the attribute pointers and totals from the loaded data set, and must run again after each
// readFile. The component totals decide the width of a node's values: a scalar and a
// three-component vector make 4. Without a data set all totals become 0.
void FilterIoVtk::noteAttributes()
{
    m_point_data = m_data_set ? m_data_set->GetPointData() : nullptr;
    m_cell_data = m_data_set ? m_data_set->GetCellData() : nullptr;
    m_point_array_count = m_point_component_count = 0;
    m_cell_array_count = m_cell_component_count = 0;
    m_point_tuple_count = m_point_data ? m_point_data->GetNumberOfTuples() : 0;
    m_cell_tuple_count = m_cell_data ? m_cell_data->GetNumberOfTuples() : 0;
    ForEachArray( m_point_data, [this]( vtkDataArray* a ) {
        ++m_point_array_count;
        m_point_component_count += a->GetNumberOfComponents();
    } );
    ForEachArray( m_cell_data, [this]( vtkDataArray* a ) {
        ++m_cell_array_count;
        m_cell_component_count += a->GetNumberOfComponents();
    } );
}

// Probes and loads the start step's file and records its kind in the parameter block. It returns 0
// also when the kind is unknown or the read fails; the outcome shows in datasettype and in whether
// a data set is loaded.
int32_t FilterIoVtk::vtk_open_dataset()
{
    this->releaseReader();
    m_cell_type_count = 0;
    FilterParam& p = *m_param;
    m_input_directory = p.in_dir;
    this->buildStepName( p.start_step );
    const std::string path = m_model->m_path;

    int32_t kind = UnknownKind;
    // A file the gate refuses is probed as one that is not there.
    if ( FilterFile::MayOpen( path ) )
    {
        vtkNew<vtkDataReader> probe;
        probe->SetFileName( path.c_str() );
        if ( probe->IsFileStructuredPoints() )
            kind = StructuredPointsKind;
        else if ( probe->IsFileStructuredGrid() )
            kind = StructuredGridKind;
        else if ( probe->IsFileRectilinearGrid() )
            kind = RectilinearGridKind;
        else if ( probe->IsFilePolyData() )
            kind = PolyDataKind;
        else if ( probe->IsFileUnstructuredGrid() )
            kind = UnstructuredGridKind;
    }
    GLIM_FILTER_LOG( FilterLogger::Information, "param->datasettype: %d\n", kind );
    p.datasettype = kind;
    if ( kind == UnknownKind )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Dataset type of ( %s) is unknown \n", path.c_str() );
        return 0;
    }
    p.struct_grid = Structured( kind ) ? 1 : 0;
    // Loading the file here lets the first read of the start step find it already in place.
    if ( this->readFile( kind ) ) this->noteAttributes();
    return 0;
}

// Gives every cell its element code in m_elem_types, counts the cells per code in m_types, and
// sets the multi-element flags when the file mixes VTK types. It opens the data set itself if none
// is loaded.
int32_t FilterIoVtk::vtk_count_cell_types()
{
    if ( !m_data_set || !active_data_reader ) this->vtk_open_dataset();
    if ( !m_data_set )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "\n:::READ:::ERROR Could not get dataset in %s \n", m_model->m_path.c_str() );
        FilterLogger::fatalExit();
    }
    GlimFilterInfo& m = *m_model;
    const int64_t ncells = m_data_set->GetNumberOfCells();
    if ( !m.m_elem_types.allocate( ncells ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_elem_types).\n" );
        return 255;
    }
    m.m_types.fill( 0 );
    bool seen[256] = {};
    m_cell_type_count = 0;
    const CellView& v = this->cells();
    for ( int64_t i = 0; i < v.ncells; ++i )
    {
        const int type = v.types[i];
        // The table is tried first; the slower call is reached only by a type without a code,
        // which it logs before aborting.
        const int32_t code = CodeOfCell( type ) >= 0 ? CodeOfCell( type ) : vtk_to_ucd_type( type );
        // Distinct VTK types are counted, not element codes: a file of pixels and quadrilaterals
        // counts two, although both add to the same entry of m_types.
        if ( !seen[type & 0xff] )
        {
            seen[type & 0xff] = true;
            ++m_cell_type_count;
        }
        m.m_elem_types[static_cast<size_t>( i )] = static_cast<int8_t>( code );
        ++m.m_types[code];
    }
    // The highest code present becomes the model's element type. A file without cells leaves it as
    // it was.
    for ( int32_t code = ElementTypeSlots - 1; code >= 0; --code )
        if ( m.m_types[code] != 0 )
        {
            m.m_element_type = static_cast<int8_t>( code );
            break;
        }
    if ( m_cell_type_count > 1 )
    {
        m_param->mult_element_type = 1;
        m.m_multi_element = 1;
    }
    return 0;
}

// Loads a step of a structured grid and derives the node and element counts, extents and number of
// value components from its dimensions. It also sets m_step, which storeRanges needs. Data of
// another kind, or a failed read, leave the dimensions at 0 and end in the error below.
int32_t FilterIoVtk::vtk_read_dims( int64_t step )
{
    FilterParam& p = *m_param;
    GlimFilterInfo& m = *m_model;
    this->buildStepName( step );
    m_step = step;
    int dims[3] = { 0, 0, 0 };
    int data_dimension = 0;
    const bool structured = Structured( p.datasettype );
    if ( structured && this->readFile( p.datasettype ) )
    {
        if ( auto* image = vtkImageData::SafeDownCast( m_data_set ) )
        {
            image->GetDimensions( dims );
            data_dimension = image->GetDataDimension();
        }
        else if ( auto* rg = vtkRectilinearGrid::SafeDownCast( m_data_set ) )
        {
            rg->GetDimensions( dims );
            data_dimension = rg->GetDataDimension();
        }
        else if ( auto* sg = vtkStructuredGrid::SafeDownCast( m_data_set ) )
        {
            sg->GetDimensions( dims );
            data_dimension = sg->GetDataDimension();
        }
    }
    this->noteAttributes();
    if ( dims[0] < 1 || dims[1] < 1 || dims[2] < 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "%s holds no structured grid.\n", m.m_path.c_str() );
        return 255;
    }
    // A grid of one layer (or none) is flat: quadrilaterals over its first two dimensions.
    const bool flat = dims[2] <= 1;
    p.ndim = flat ? 2 : 3;
    p.dim1 = dims[0];
    p.dim2 = dims[1];
    p.dim3 = flat ? 1 : dims[2];
    m.m_nnodes = p.dim1 * p.dim2 * p.dim3;
    // The limit keeps node numbers within 32 bits. The comparison with the data set's own count
    // ensures that later loops over m_nnodes stay inside its points.
    if ( m.m_nnodes > PointLimit || m.m_nnodes != m_data_set->GetNumberOfPoints() )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "The grid of %s has %" PRId64 " points; %lld are readable.\n",
                         m.m_path.c_str(), m.m_nnodes, static_cast<long long>( m_data_set->GetNumberOfPoints() ) );
        return 255;
    }
    // There is one element fewer than points in each direction. A 5 x 4 x 1 grid has 20 nodes, 12
    // quadrilaterals and a connection size of 48; a 3 x 3 x 3 grid has 27 nodes, 8 hexahedra and
    // 64.
    m.m_nelements = ( p.dim1 - 1 ) * ( p.dim2 - 1 ) * ( flat ? 1 : p.dim3 - 1 );
    m.m_elemcoms = flat ? 4 : 8;
    m.m_element_type = flat ? QuadrilateralElement : HexahedronElement;
    // These extents count grid steps, not coordinates: 5 points span 0 to 4.
    // vtk_read_structured_coords puts the coordinate bounds into m_min and m_max.
    for ( int a = 0; a < 3; ++a )
    {
        p.min_ext[a] = m.m_min[a] = 0.0f;
        const int64_t d = a == 0 ? p.dim1 : a == 1 ? p.dim2 : p.dim3;
        p.max_ext[a] = m.m_max[a] = static_cast<float>( d - 1 );
    }
    // Point and cell components share one value vector per node, so the width is their sum.
    p.veclen = m_point_component_count + m_cell_component_count;
    p.nspace = data_dimension;
    m.m_connectsize = m.m_elemcoms * m.m_nelements;
    m.m_ncomponents = m.m_nkinds = static_cast<int32_t>( p.veclen );
    m.m_desctype = 1;
    m.m_datatype = 1;
    return 0;
}

// Copies the coordinates and bounds of the grid that vtk_read_dims loaded, and so must follow it.
// The check refuses dimensions that no longer agree with the model or exceed the loaded points.
int32_t FilterIoVtk::vtk_read_structured_coords()
{
    GlimFilterInfo& m = *m_model;
    const FilterParam& p = *m_param;
    const int64_t n = p.dim1 * p.dim2 * p.dim3;
    if ( !m_data_set || n != m.m_nnodes || n > m_data_set->GetNumberOfPoints() )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "No structured grid is read for its coordinates.\n" );
        return 255;
    }
    if ( !m.m_coords.allocate( 3 * n ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_coords).\n" );
        return 255;
    }
    // VTK gives the bounds as pairs, minimum then maximum per axis, so y is in b[2] and b[3].
    double b[6];
    m_data_set->GetBounds( b );
    for ( int a = 0; a < 3; ++a )
    {
        m.m_min[a] = static_cast<float>( b[2 * a] );
        m.m_max[a] = static_cast<float>( b[2 * a + 1] );
    }
    this->copyPoints( m.m_coords.get(), n );
    return 0;
}

// Checks that an array holds veclen values for each node before anything is written: 1000 nodes
// with 4 components need 4000 floats. A larger array is accepted.
bool FilterIoVtk::valuesFit( const FilterArray<float>* values, int32_t veclen ) const
{
    const int64_t need = m_model->m_nnodes * static_cast<int64_t>( veclen );
    if ( values && veclen >= 0 && need <= static_cast<int64_t>( values->size() ) ) return true;
    GLIM_FILTER_LOG( FilterLogger::Error,
                     "The values of %s (%" PRId64 " nodes x %d) do not fit the value array of %zu.\n",
                     m_model->m_path.c_str(), m_model->m_nnodes, veclen, values ? values->size() : size_t( 0 ) );
    return false;
}

// Stores the minimum and maximum of each component of an array for the current step. They come
// from the array as the file holds it, so for cell data they span the cell values, not the means
// given to the nodes.
void FilterIoVtk::storeRanges( vtkDataArray* a, int32_t first_kind )
{
    GlimFilterInfo& m = *m_model;
    for ( int c = 0; c < a->GetNumberOfComponents(); ++c )
    {
        double r[2];
        a->GetRange( r, c );
        // Each step takes m_nkinds slots in a row. With 4 kinds, component 2 of an array starting
        // at kind 1, three steps after the start, goes to 1 + 2 + 4 * 3 = 15. A step before the
        // start gives a negative slot.
        const int64_t slot = first_kind + c + static_cast<int64_t>( m.m_nkinds ) * ( m_step - m_param->start_step );
        // The chain sizes the range tables for its steps; a slot beyond them has no place.
        if ( slot < 0 ) continue;
        if ( static_cast<uint64_t>( slot ) < m.m_value_min.size() ) m.m_value_min[slot] = static_cast<float>( r[0] );
        if ( static_cast<uint64_t>( slot ) < m.m_value_max.size() ) m.m_value_max[slot] = static_cast<float>( r[1] );
    }
}

// Writes the point arrays into m_values from component offset on, and moves offset past them so
// that the cell arrays can follow. An array that would pass veclen stops the read with 255; arrays
// written before it remain.
int32_t FilterIoVtk::vtk_read_point_values( int32_t& offset, int32_t veclen )
{
    GlimFilterInfo& m = *m_model;
    if ( !m_data_set ) return 255;
    if ( !this->valuesFit( &m.m_values, veclen ) ) return 255;
    float* values = m.m_values.get();
    bool fits = true;
    ForEachArray( m_point_data, [&]( vtkDataArray* a ) {
        const int ncomp = a->GetNumberOfComponents();
        // An array without exactly one tuple per node is passed over and takes no components, so
        // the next array moves up into its place.
        if ( !fits || TupleCount( a ) != m.m_nnodes ) return;
        if ( offset + ncomp > veclen )
        {
            fits = false;
            return;
        }
        WithValues( a, [&]( const auto* d ) {
            // The values of a node lie together: with veclen 4 and offset 1, component 0 of node 2
            // goes to 2 * 4 + 1 = 9.
            for ( int64_t j = 0; j < m.m_nnodes; ++j )
                for ( int c = 0; c < ncomp; ++c ) values[j * veclen + offset + c] = static_cast<float>( d[j * ncomp + c] );
        } );
        this->storeRanges( a, offset );
        offset += ncomp;
    } );
    return fits ? 0 : 255;
}

// Turns cell data into point data by giving each point the mean of the cells that use it: cells of
// 2 and 4 give 3. The array must hold a tuple for every cell, which the callers check first. The
// result has ncomp values for each point of the data set.
std::vector<double> FilterIoVtk::cellMeans( vtkDataArray* a )
{
    const CellView& v = this->cells();
    const int64_t npoints = m_data_set->GetNumberOfPoints();
    const int ncomp = a->GetNumberOfComponents();
    // Sums cell by cell, so each point adds its cells in their order; the first array counts them.
    const bool count = m_point_cell_count.empty();
    // The counts depend only on the cells, so later arrays of the same file reuse them;
    // releaseReader clears them for the next file.
    if ( count ) m_point_cell_count.assign( static_cast<size_t>( npoints ), 0 );
    std::vector<double> mean( static_cast<size_t>( npoints * ncomp ), 0.0 );
    WithValues( a, [&]( const auto* cell_values ) {
        ForEachCell( v, [&]( vtkIdType i, int, vtkIdType npts, const vtkIdType* pts ) {
            for ( vtkIdType k = 0; k < npts; ++k )
            {
                // An id outside the points is left out of both sum and count, since it would index
                // past the end of the vectors.
                if ( pts[k] < 0 || pts[k] >= npoints ) continue;
                if ( count ) ++m_point_cell_count[pts[k]];
                if ( ncomp == 1 )
                    mean[pts[k]] += cell_values[i];
                else
                    for ( int c = 0; c < ncomp; ++c ) mean[pts[k] * ncomp + c] += cell_values[i * ncomp + c];
            }
        } );
    } );
    // A point of no cell has no mean: 0/0.
    for ( int64_t p = 0; p < npoints; ++p )
        for ( int c = 0; c < ncomp; ++c ) mean[p * ncomp + c] /= static_cast<double>( m_point_cell_count[p] );
    return mean;
}

// Continues at the offset left by vtk_read_point_values and works the same way, with means over
// the cells in place of the file's values. Arrays without one tuple per element are passed over.
int32_t FilterIoVtk::vtk_read_cell_values( int32_t& offset, int32_t veclen )
{
    GlimFilterInfo& m = *m_model;
    if ( !m_data_set ) return 255;
    if ( !this->valuesFit( &m.m_values, veclen ) ) return 255;
    float* values = m.m_values.get();
    bool fits = true;
    ForEachArray( m_cell_data, [&]( vtkDataArray* a ) {
        const int ncomp = a->GetNumberOfComponents();
        if ( !fits || TupleCount( a ) != m.m_nelements ) return;
        // cellMeans reads a tuple for each cell of the data set, so the model's element count has
        // to agree with it before the call.
        if ( offset + ncomp > veclen || m.m_nelements != m_data_set->GetNumberOfCells() )
        {
            fits = false;
            return;
        }
        const std::vector<double> mean = this->cellMeans( a );
        for ( int64_t j = 0; j < m.m_nnodes; ++j )
            for ( int c = 0; c < ncomp; ++c ) values[j * veclen + offset + c] = static_cast<float>( mean[j * ncomp + c] );
        this->storeRanges( a, offset );
        offset += ncomp;
    } );
    return fits ? 0 : 255;
}

// Reads all values of one step. vtk_read_dims goes first because it loads the file and sets the
// step, node count and veclen; the point arrays then fill the front of each node's values and the
// cell arrays the rest.
int32_t FilterIoVtk::vtk_read_structured_step( int64_t step )
{
    if ( this->vtk_read_dims( step ) != 0 ) return 255;
    int32_t offset = 0;
    const int32_t veclen = static_cast<int32_t>( m_param->veclen );
    int32_t result = this->vtk_read_point_values( offset, veclen );
    if ( result == 0 ) result = this->vtk_read_cell_values( offset, veclen );
    std::fflush( stdout );
    return result;
}

// Loads a step and sets the counts, node ids and number of components that the geometry and the
// values both need. m_nelements covers the cells of all types here; vtk_read_unstructured_geom
// narrows it to one type.
int32_t FilterIoVtk::vtk_read_unstructured_info( int64_t step, int32_t vtk_type )
{
    FilterParam& p = *m_param;
    GlimFilterInfo& m = *m_model;
    this->buildStepName( step );
    m_step = step;
    if ( p.datasettype != UnstructuredGridKind && p.datasettype != PolyDataKind ) return 255;
    if ( !this->readFile( p.datasettype ) ) return 255;
    this->noteAttributes();
    p.veclen = m_point_component_count + m_cell_component_count;
    m.m_nnodes = m_data_set->GetNumberOfPoints();
    m.m_nelements = m_data_set->GetNumberOfCells();
    if ( m.m_nnodes > PointLimit )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "%s holds %" PRId64 " points, more than a model can number.\n",
                         m.m_path.c_str(), m.m_nnodes );
        return 255;
    }
    // A false result is an error only when there are points to number, so a file without points
    // passes this step.
    if ( !m.m_ids.allocate( m.m_nnodes ) && m.m_nnodes > 0 )
        GLIM_FILTER_ABORT( "Memory allocation error, pointer is null at:" );
    for ( int64_t j = 0; j < m.m_nnodes; ++j ) m.m_ids[j] = static_cast<int32_t>( j + 1 );
    // Given no values by this input; kept for the writers that expect them.
    if ( !m.m_elem_ids.allocate( m.m_nelements ) || !m.m_materials.allocate( m.m_nelements ) )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_elem_ids).\n" );
        return 255;
    }
    m.m_elemcoms = NodesPerType( VtkNodesPerType, vtk_type );
    m.m_nkinds = static_cast<int32_t>( p.veclen );
    return 0;
}

// Marks the points used by cells of element_type, or by all cells when it is negative, and hands
// out the marks through the pointer. They live in m_used, so they change with the next walk or
// file. Returns 255 when a cell walked names a point outside the data set.
int32_t FilterIoVtk::markUsedPoints( int32_t element_type, const std::vector<char>*& marks )
{
    marks = &m_used;
    // When every cell is of one type, its marks are every cell's.
    auto key = [this]( int32_t type ) { return m_sole_type >= 0 && type == m_sole_type ? -1 : type; };
    // In a file of tetrahedra only, the marks left by the geometry (type -1) also serve a request
    // for tetrahedra, because both keys become -1. In a mixed file the keys differ and the cells
    // are walked again.
    if ( m_used_known && key( m_used_type ) == key( element_type ) ) return 0;
    // Cleared before the walk, so that marks left half done by a bad id are not taken for complete
    // ones later.
    m_used_known = false;
    const CellView& v = this->cells();
    const int64_t npoints = m_data_set->GetNumberOfPoints();
    std::vector<char>& used = m_used;
    used.assign( static_cast<size_t>( npoints ), 0 );
    bool inside = true;
    for ( int64_t i = 0; i < v.ncells && inside; ++i )
    {
        if ( element_type >= 0 && CodeOfCell( v.types[i] ) != element_type ) continue;
        for ( long long k = v.offsets[i]; k < v.offsets[i + 1]; ++k )
        {
            const long long id = v.conn[k];
            if ( id < 0 || id >= npoints )
            {
                GLIM_FILTER_LOG( FilterLogger::Error, "Cell %lld of %s uses point %lld of %" PRId64 " points.\n",
                                 static_cast<long long>( i ), m_model->m_path.c_str(), id, npoints );
                inside = false;
                break;
            }
            used[id] = 1;
        }
    }
    if ( !inside ) return 255;
    m_used_known = true;
    m_used_type = element_type;
    return 0;
}

// Writes x, y, z as floats for the first npoints points; the caller makes sure that the data set
// has that many and that xyz has room for them.
void FilterIoVtk::copyPoints( float* xyz, int64_t npoints ) const
{
    WithPoints( m_data_set, [&]( const auto* p ) {
        double x[3];
        for ( int64_t j = 0; j < npoints; ++j )
        {
            if ( p )
                for ( int a = 0; a < 3; ++a ) xyz[3 * j + a] = static_cast<float>( p[3 * j + a] );
            else
            {
                m_data_set->GetPoint( j, x );
                for ( int a = 0; a < 3; ++a ) xyz[3 * j + a] = static_cast<float>( x[a] );
            }
        }
    } );
}

// Builds the model's geometry from the start step for one element type: connections, box and
// coordinates. Cells of other types add no elements, but their points still count towards the box
// and are checked. Returns 255 for a bad id, a cell with the wrong number of points, or no cell of
// the type.
int32_t FilterIoVtk::vtk_read_unstructured_geom( int32_t element_type )
{
    GlimFilterInfo& m = *m_model;
    const int32_t t = ucd_to_vtk_type( element_type );
    if ( this->vtk_read_unstructured_info( m_param->start_step, t ) != 0 ) return 255;

    const int64_t npoints = m.m_nnodes;
    const int32_t nodes = NodesPerType( VtkNodesPerType, t );
    double lo[3], hi[3];
    for ( int a = 0; a < 3; ++a )
    {
        lo[a] = std::numeric_limits<double>::max();
        hi[a] = std::numeric_limits<double>::lowest();
    }
    // Taken after vtk_read_unstructured_info, because loading a file there replaces the view.
    const CellView& v = this->cells();
    int64_t count = 0;
    // Counting first lets the connections be allocated once at their exact size.
    for ( int64_t i = 0; i < v.ncells; ++i ) count += CodeOfCell( v.types[i] ) == element_type ? 1 : 0;
    FilterArray<uint32_t> connections;
    const int64_t connectsize = static_cast<int64_t>( nodes ) * count;
    if ( !connections.allocate( connectsize ) && connectsize > 0 )
        GLIM_FILTER_ABORT( "Memory allocation error, pointer is null at:" );

    // One walk over the cells checks every id, marks the points they use and copies the
    // connections of the element type.
    m_used_known = false;
    std::vector<char>& used = m_used;
    used.assign( static_cast<size_t>( npoints ), 0 );
    uint32_t* conn = connections.get();
    int64_t appended = 0;
    int64_t odd_cell = -1, odd_npts = 0;
    for ( int64_t i = 0; i < v.ncells; ++i )
    {
        const long long* pts = v.conn + v.offsets[i];
        const long long npts = v.offsets[i + 1] - v.offsets[i];
        // This runs before the type test below, so a bad id in a cell of any type ends the read.
        for ( long long k = 0; k < npts; ++k )
        {
            const long long id = pts[k];
            if ( id < 0 || id >= npoints )
            {
                GLIM_FILTER_LOG( FilterLogger::Error, "Cell %lld of %s uses point %lld of %" PRId64 " points.\n",
                                 static_cast<long long>( i ), m.m_path.c_str(), id, npoints );
                return 255;
            }
            used[id] = 1;
        }
        const int type = v.types[i];
        if ( CodeOfCell( type ) != element_type ) continue;
        // The first cell of a wrong size is only remembered, so the walk still reaches the ids of
        // all later cells; a bad id among them is then the error reported.
        if ( npts != nodes )
        {
            if ( odd_cell < 0 )
            {
                odd_cell = i;
                odd_npts = npts;
            }
            continue;
        }
        // Ids become 1-based here. A pixel with points 10, 11, 20, 21 gives the connections 11,
        // 12, 22, 21, which run around the quadrilateral.
        if ( type == VtkPixel || type == VtkVoxel )
            for ( int32_t k = 0; k < nodes; ++k ) conn[appended++] = static_cast<uint32_t>( pts[VtkNodeOrder( type, k )] + 1 );
        else
            for ( int32_t k = 0; k < nodes; ++k ) conn[appended++] = static_cast<uint32_t>( pts[k] + 1 );
    }
    if ( odd_cell >= 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "Cell %lld of %s has %lld points; its type has %d.\n",
                         static_cast<long long>( odd_cell ), m.m_path.c_str(), static_cast<long long>( odd_npts ), nodes );
        return 255;
    }
    // The marks now cover all cells, recorded as type -1. When every cell had the requested type,
    // m_sole_type lets vtk_read_unstructured_values use them without a second walk.
    m_used_known = true;
    m_used_type = -1;
    m_sole_type = count == v.ncells ? element_type : -1;

    // The box of the cells is the box of the points any cell uses.
    WithPoints( m_data_set, [&]( const auto* xyz ) {
        double x[3];
        for ( int64_t j = 0; j < npoints; ++j )
        {
            if ( !used[j] ) continue;
            if ( xyz )
                for ( int a = 0; a < 3; ++a ) x[a] = xyz[3 * j + a];
            else
                m_data_set->GetPoint( j, x );
            for ( int a = 0; a < 3; ++a )
            {
                lo[a] = std::min( lo[a], x[a] );
                hi[a] = std::max( hi[a], x[a] );
            }
        }
    } );
    for ( int a = 0; a < 3; ++a )
    {
        m.m_min[a] = static_cast<float>( lo[a] );
        m.m_max[a] = static_cast<float>( hi[a] );
    }

    m.m_connectsize = connectsize;
    // The connections are built aside and handed over only here, so a failed walk does not replace
    // those the model had.
    m.m_connections = std::move( connections );
    m.m_types[element_type] = static_cast<int32_t>( count );
    m.m_nelements = count;
    if ( !m.m_coords.allocate( 3 * npoints ) && npoints > 0 )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "can not allocate memory(m_coords).\n" );
        return 255;
    }
    // All points are copied, used or not, because the connections keep the numbering of the file.
    this->copyPoints( m.m_coords.get(), npoints );
    if ( appended == 0 ) return 255;
    // The model now holds a single element type, whatever mix vtk_count_cell_types found in the
    // file.
    m_param->mult_element_type = 0;
    return 0;
}

// Writes the values of the loaded step for the points that cells of element_type use; other points
// keep what the array held. All checks come before the first write, so a refused step leaves the
// array untouched. It relies on vtk_read_unstructured_info having loaded the step and set veclen.
int32_t FilterIoVtk::vtk_read_unstructured_values( FilterArray<float>* values, int32_t element_type )
{
    GlimFilterInfo& m = *m_model;
    // The result is not needed; the call is there to abort on an element type that has no VTK
    // counterpart.
    ucd_to_vtk_type( element_type );
    if ( !values || !values->get() ) GLIM_FILTER_ABORT( "Memory allocation error, pointer is null at:" );
    if ( !m_data_set ) return 255;
    const int32_t veclen = static_cast<int32_t>( m_param->veclen );
    if ( !this->valuesFit( values, veclen ) ) return 255;
    const int64_t npoints = m_data_set->GetNumberOfPoints();
    const int64_t ncells = m_data_set->GetNumberOfCells();

    const std::vector<char>* marks = nullptr;
    if ( this->markUsedPoints( element_type, marks ) != 0 ) return 255;
    const std::vector<char>& used = *marks;

    bool short_array = false;
    // Arrays are not passed over here as in the structured path: veclen counts all of them, so
    // each needs a tuple for every point or cell. Longer arrays pass, and their extra tuples are
    // not read.
    ForEachArray( m_point_data, [&]( vtkDataArray* a ) { short_array = short_array || TupleCount( a ) < npoints; } );
    ForEachArray( m_cell_data, [&]( vtkDataArray* a ) { short_array = short_array || TupleCount( a ) < ncells; } );
    if ( short_array )
    {
        GLIM_FILTER_LOG( FilterLogger::Error, "An array of %s holds fewer tuples than its points or cells.\n",
                         m.m_path.c_str() );
        return 255;
    }

    float* out = values->get();
    // First component of the current array within a node's values. Point arrays come first, then
    // cell arrays; a scalar and a vector before a cell scalar put the latter at component 4.
    int32_t e = 0;
    ForEachArray( m_point_data, [&]( vtkDataArray* a ) {
        const int ncomp = a->GetNumberOfComponents();
        WithValues( a, [&]( const auto* d ) {
            for ( int64_t p = 0; p < npoints; ++p )
                if ( used[p] )
                    for ( int c = 0; c < ncomp; ++c ) out[p * veclen + e + c] = static_cast<float>( d[p * ncomp + c] );
        } );
        e += ncomp;
    } );
    ForEachArray( m_cell_data, [&]( vtkDataArray* a ) {
        const int ncomp = a->GetNumberOfComponents();
        const std::vector<double> mean = this->cellMeans( a );
        for ( int64_t p = 0; p < npoints; ++p )
            if ( used[p] )
                for ( int c = 0; c < ncomp; ++c ) out[p * veclen + e + c] = static_cast<float>( mean[p * ncomp + c] );
        e += ncomp;
    } );

    // Runs through the arrays in the same order as the values above, so each range slot belongs to
    // the component of the same number. The ranges span whole arrays, including points no chosen
    // cell uses.
    int32_t kind = 0;
    auto ranges = [&]( vtkDataArray* a ) {
        this->storeRanges( a, kind );
        kind += a->GetNumberOfComponents();
    };
    ForEachArray( m_point_data, ranges );
    ForEachArray( m_cell_data, ranges );
    return 0;
}

// Reads one step's values onto geometry already in the model. The connections refer to the
// geometry's points by number, so a step with another point count is refused.
int32_t FilterIoVtk::vtk_read_unstructured_step( int64_t step, int32_t element_type )
{
    GlimFilterInfo& m = *m_model;
    // Saved before the call below, which overwrites all three with the counts of the step's file.
    const int64_t geometry_nodes = m.m_nnodes, geometry_elements = m.m_nelements;
    const int32_t geometry_elemcoms = m.m_elemcoms;
    const bool have_geometry = !m.m_coords.empty();
    const int32_t result = this->vtk_read_unstructured_info( step, ucd_to_vtk_type( element_type ) );
    if ( result == 0 && have_geometry && m.m_nnodes != geometry_nodes )
        GLIM_FILTER_LOG( FilterLogger::Error, "%s holds %" PRId64 " points; the geometry has %" PRId64 ".\n",
                         m.m_path.c_str(), m.m_nnodes, geometry_nodes );
    if ( result != 0 || ( have_geometry && m.m_nnodes != geometry_nodes ) )
    {
        // A step that cannot be read leaves the model as the geometry made it.
        m.m_nnodes = geometry_nodes;
        // The ids are numbered again further down because the refused file may have resized them
        // to its own point count.
        m.m_nelements = geometry_elements;
        m.m_elemcoms = geometry_elemcoms;
        if ( m.m_ids.allocate( geometry_nodes ) )
            for ( int64_t j = 0; j < geometry_nodes; ++j ) m.m_ids[j] = static_cast<int32_t>( j + 1 );
        return 255;
    }
    return this->vtk_read_unstructured_values( &m_model->m_values, element_type );
}

} // end of namespace filter
} // end of namespace glim
