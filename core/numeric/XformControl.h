#ifndef QIV_NUMERIC_XFORM_CONTROL_H
#define QIV_NUMERIC_XFORM_CONTROL_H

#include "core/numeric/Xform.h"

namespace qiv
{

// The inherited transform is the current one; the initial transform is kept beside it.
class XformControl : public Xform
{
public:
    XformControl(): Xform(), m_initial_xform(), m_flag( true ) {}

    const char* className() const override { return "qiv::XformControl"; }
    ~XformControl() override {}

    Xform& xform() { return *this; }
    const Xform& xform() const { return *this; }
    void setXform( const Xform& x ) { static_cast<Xform&>( *this ) = x; }

    const Xform& initialXform() const { return m_initial_xform; }
    void setInitialXform( const Xform& x ) { m_initial_xform = x; }

    // Current transform back to the initial one.
    void resetXform() { this->setXform( m_initial_xform ); }
    // Initial transform := current transform.
    void saveXform() { m_initial_xform = this->xform(); }

    bool flag() const { return m_flag; }
    void setFlag( bool f ) { m_flag = f; }

private:
    Xform m_initial_xform;
    bool m_flag;
};

} // end of namespace qiv

#endif
